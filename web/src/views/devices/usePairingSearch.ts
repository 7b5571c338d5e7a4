// The joiner's look-out for hosts offering pairing on the local network: one
// question at a time, every few seconds, and none while the page is hidden.
import { useEffect, useRef, useState } from 'react';

import type { Run } from '../../bridge';
import type { PairingHost } from '../../generated/records';
import { useOperation } from '../../hooks/useOperation';

const POLL_MS = 4000;
// A host that misses a round or two (a lost datagram) stays on the list.
const KEEP_FOUND_MS = 20_000;

export function usePairingSearch(active: boolean, run: Run) {
  const [hosts, setHosts] = useState<PairingHost[]>([]);
  // A failed round's error stays up while the next one asks; only an answer
  // read clears it.
  const { busy: searching, error, setError, perform } = useOperation();
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const lastFound = useRef(0);

  useEffect(() => {
    if (!active) return;
    let stopped = false;
    let inFlight = false;
    const poll = async () => {
      if (stopped || inFlight || document.hidden) return;
      clearTimeout(timer.current);
      inFlight = true;
      await perform(
        async () => {
          const reply = await run({ command: 'find_pairing' }, false);
          if (document.hidden || stopped) return;
          const found = Array.isArray(reply) ? reply : [];
          if (found.length > 0) {
            setHosts(found);
            lastFound.current = Date.now();
          } else if (Date.now() - lastFound.current >= KEEP_FOUND_MS) {
            setHosts([]);
          }
          setError('');
        },
        {
          report: (text) => {
            if (stopped) return;
            setHosts([]);
            setError(text);
          },
        },
      );
      inFlight = false;
      if (!document.hidden && !stopped) timer.current = setTimeout(() => void poll(), POLL_MS);
    };
    const visibility = () => {
      if (document.hidden) clearTimeout(timer.current);
      else void poll();
    };
    document.addEventListener('visibilitychange', visibility);
    void poll();
    return () => {
      stopped = true;
      clearTimeout(timer.current);
      document.removeEventListener('visibilitychange', visibility);
    };
  }, [active, run, perform, setError]);

  return { hosts, searching, error };
}

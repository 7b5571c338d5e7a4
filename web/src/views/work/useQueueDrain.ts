// The queue of contacts handed over by Enter, sent one at a time, and the
// line's moves around it: a contact put into the line, what follows one
// that left it, and one taken back into it.
import { useCallback, type MutableRefObject, type RefObject } from 'react';

import { errorText, RequestError, type Run } from '../../bridge';
import { logEntryRequest } from '../../bridge/work';
import { translate } from '../../i18n';
import type { WorkScreenProps } from './props';
import { removePending, storePending } from './storage';
import type { EntryState } from './entryState';
import {
  entryChanged,
  freshEntry,
  lineEntry,
  randomId,
  sentEntry,
  type Belt,
  type Queued,
  type Entry,
  type Operating,
  type TypedTime,
} from './workLogic';

export type Latest = RefObject<{
  props: WorkScreenProps;
  time: TypedTime | null;
  applyStation: (send: Run) => Promise<Operating>;
  run: Run;
  ready: boolean;
}>;

// The line's moves: a contact put into it, what follows a contact that left
// it, and a contact that comes back.
export function useLineMoves(s: EntryState, beltRef: MutableRefObject<Belt>, latest: Latest) {
  const { entryRef, setEntryState, heldRef, showsPending } = s;
  // Puts `next` into the line; the keys run on in it from here on.
  const showInLine = useCallback(
    (next: Entry) => {
      entryRef.current = next;
      setEntryState(next);
    },
    [entryRef, setEntryState],
  );

  // The line after its contact left it: what was set aside, else a fresh entry.
  const lineAfter = useCallback(
    (left: Entry) => {
      const [next, ...rest] = heldRef.current;
      heldRef.current = rest;
      s.setHeld(rest);
      return next ?? freshEntry(left, beltRef.current.mode, latest.current.time !== null);
    },
    [heldRef, s, beltRef, latest],
  );

  // A contact that did not go through comes back to the line; what the
  // line held meanwhile is set aside, not lost.
  const bringBack = useCallback(
    (contact: Entry) => {
      const line = entryRef.current;
      if (!showsPending.current && entryChanged(line, beltRef.current.mode)) {
        heldRef.current = [line, ...heldRef.current];
        s.setHeld(heldRef.current);
      }
      showInLine(contact);
    },
    [entryRef, showsPending, beltRef, heldRef, s, showInLine],
  );

  return { showInLine, lineAfter, bringBack };
}

export function useQueueDrain(s: EntryState, latest: Latest, line: ReturnType<typeof useLineMoves>, focusCall: () => void) {
  const { pendingRef, queueRef, heldRef, showsPending, sendingRef, setError, setPending, setClearArmed, setSaved } = s;
  const { showInLine, lineAfter, bringBack } = line;
  // Sends the queue, one contact at a time, the stored one first.
  const drain = useCallback(async () => {
    if (sendingRef.current) return;
    sendingRef.current = true;
    const { props: p, applyStation: apply, run: send } = latest.current;
    await s.whileSending(
      async () => {
        try {
          for (;;) {
            let record = pendingRef.current;
            let sentFrom: Queued | null = null;
            if (!record) {
              // The contact leaves the queue, and so the draft, only once it is
              // stored for sending: a page that dies in between keeps it.
              const next = queueRef.current[0];
              if (!next) break;
              if (!latest.current.ready) {
                s.setStall('');
                break;
              }
              // Two stages: the station is applied and the record stored before
              // it is sent, so a lost answer is sent again as the same contact.
              try {
                const expected = await apply(send);
                record = { id: randomId(), entry: sentEntry(next, Date.now()), expected_operating: expected };
                storePending(p.collection, p.device, record);
              } catch (e) {
                // Kept at the head of the queue, whole, until the cause is mended.
                s.setStall(errorText(e));
                break;
              }
              sentFrom = queueRef.current.shift() ?? null;
              s.queueChanged();
              pendingRef.current = record;
              setPending(record);
            }
            try {
              await send(logEntryRequest(record), false);
            } catch (e) {
              if (e instanceof RequestError && e.completed) {
                removePending(p.collection, p.device);
                pendingRef.current = null;
                setPending(null);
                // A contact checked again from the line is there already, now
                // open; any other waits at the head of the queue, refused, and
                // is sent again under a new id once the cause is mended.
                if (showsPending.current) {
                  showsPending.current = false;
                  setError(errorText(e));
                  continue;
                }
                queueRef.current.unshift(sentFrom ?? record.entry);
                s.queueChanged();
                s.setStall(errorText(e));
                break;
              }
              setError(errorText(e));
              // Unsettled: the line shows the stored contact, locked, until it is
              // checked; the contacts handed over after it wait beside the line,
              // each to be saved again by its own Enter.
              bringBack(record.entry);
              showsPending.current = true;
              const waiting = queueRef.current.splice(0);
              if (waiting.length) {
                heldRef.current = [...waiting.map(lineEntry), ...heldRef.current];
                s.setHeld(heldRef.current);
              }
              s.queueChanged();
              break;
            }
            removePending(p.collection, p.device);
            pendingRef.current = null;
            setPending(null);
            if (showsPending.current) {
              showsPending.current = false;
              showInLine(lineAfter(record.entry));
              setClearArmed(false);
              focusCall();
            }
            const call = record.entry.call.trim().toUpperCase();
            setSaved(`✓ ${translate('Zapisano')} ${call}`);
            p.onLogged?.(call);
          }
        } finally {
          sendingRef.current = false;
        }
      },
      { report: setError },
    );
  }, [
    sendingRef,
    s,
    latest,
    pendingRef,
    queueRef,
    bringBack,
    setError,
    setPending,
    showsPending,
    heldRef,
    showInLine,
    lineAfter,
    setClearArmed,
    focusCall,
    setSaved,
  ]);

  return drain;
}

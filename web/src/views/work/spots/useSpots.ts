// Fetching the spot lists and their marks. One cache and one request in
// flight per page, so the panel and the screen share what `heard` answered.
import { useEffect, useState } from 'react';

import { desktopRequest, fetchHeard, type ReplyOf } from '../../../bridge';
import { useLatestOperation } from '../../../hooks/useOperation';
import { keptSpots, spotKey, spotProbe, type HeardAnswer, type Spot, type SpotMark, type SpotSource } from './spotLogic';

export const REFRESH_MS = 60_000;
export const CACHE_MS = 30_000;

let cached: { key: string; at: number; answer: HeardAnswer } | null = null;
let inFlight: { key: string; promise: Promise<HeardAnswer> } | null = null;

export function cachedHeard(sources: readonly SpotSource[]): HeardAnswer | null {
  return cached && cached.key === sources.join(',') ? cached.answer : null;
}

export function heardCached(sources: readonly SpotSource[], now = Date.now()): Promise<HeardAnswer> {
  const key = sources.join(',');
  if (cached && cached.key === key && now - cached.at < CACHE_MS) return Promise.resolve(cached.answer);
  if (inFlight && inFlight.key === key) return inFlight.promise;
  const promise = fetchHeard([...sources]).then(
    (answer) => {
      cached = { key, at: Date.now(), answer };
      if (inFlight?.promise === promise) inFlight = null;
      return answer;
    },
    (error: unknown) => {
      if (inFlight?.promise === promise) inFlight = null;
      throw error;
    },
  );
  inFlight = { key, promise };
  return promise;
}

export function resetHeardCacheForTest(): void {
  cached = null;
  inFlight = null;
}

// The answer of the view's sources: at once, every minute while the page
// is visible, and at once again when it shows.
export function useHeardSpots(sources: readonly SpotSource[]) {
  const key = sources.join(',');
  // kept with its key, so a change of sources starts from that key's cache
  const [got, setGot] = useState<{ key: string; answer: HeardAnswer } | null>(null);
  // A failure stays shown until an answer comes in.
  const { error, setError, load, drop } = useLatestOperation<HeardAnswer>();
  useEffect(() => {
    if (!key) return;
    const fetchNow = () => {
      if (document.visibilityState === 'hidden') return;
      void load(
        () => heardCached(key.split(',') as SpotSource[]),
        (a) => {
          setGot({ key, answer: a });
          setError('');
        },
        { idle: true, keepError: true },
      );
    };
    fetchNow();
    const timer = setInterval(fetchNow, REFRESH_MS);
    const onVisible = () => {
      if (document.visibilityState === 'visible') fetchNow();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      drop();
      clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [key, load, drop, setError]);
  const answer = got?.key === key ? got.answer : cachedHeard(sources);
  return { answer: key ? answer : null, error };
}

// The marks of the kept spots by spot key; asked again for every new set
// of spots and on every change of the log. A failure keeps the old marks.
export function useSpotMarks(spots: readonly Spot[], programs: readonly string[], version: number) {
  const [marks, setMarks] = useState<ReadonlyMap<string, SpotMark>>(new Map());
  const { load } = useLatestOperation<ReplyOf<'spot_marks'>>();
  const probeKey = JSON.stringify(spots.map((s) => spotProbe(s, programs)));
  useEffect(() => {
    const probes = JSON.parse(probeKey) as ReturnType<typeof spotProbe>[];
    if (probes.length === 0) return;
    void load(
      () => desktopRequest({ command: 'spot_marks', spots: probes }),
      (reply) => {
        if (!Array.isArray(reply)) return;
        setMarks((old) => {
          const next = new Map(old);
          probes.forEach((p, i) => {
            const mark = reply[i];
            if (mark) next.set(spotKey(p), mark);
          });
          return next;
        });
      },
      { idle: true, report: () => {} },
    );
  }, [probeKey, version, load]);
  return marks;
}

// The spots of the answer that the logbook's programs show.
export const shownSpots = (answer: HeardAnswer | null, programs: readonly string[]) => (answer ? keptSpots(answer.spots, programs) : []);

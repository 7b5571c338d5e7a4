// The programs screen's library: the installed programs read again on
// every view version (older answers dropped), the published list, and the
// background evaluation of one program at a time.
import { useCallback, useEffect, useRef, useState } from 'react';

import { desktopRequest, type Run } from '../../bridge';
import { useOperation } from '../../hooks/useOperation';
import { nextToEvaluate, programKey, withHeldResults, type ProgramWithResult, type PublishedIndexReply } from './programs';

const EMPTY_PUBLISHED: PublishedIndexReply = { programs: [], catalogs: [] };

// While the download server cannot be reached, the list is asked for again
// after a pause that doubles with each failure. Kept for the page, not the
// screen: leaving the screen and coming back must not ask at once again.
export const FIRST_PUBLISHED_PAUSE_MS = 30_000;
export const LONGEST_PUBLISHED_PAUSE_MS = 30 * 60_000;
const unreachable = { failures: 0, until: 0 };

function publishedFailed(): void {
  unreachable.failures += 1;
  const pause = Math.min(FIRST_PUBLISHED_PAUSE_MS * 2 ** (unreachable.failures - 1), LONGEST_PUBLISHED_PAUSE_MS);
  unreachable.until = Date.now() + pause;
}

function publishedReached(): void {
  unreachable.failures = 0;
  unreachable.until = 0;
}

export function forgetUnreachablePublishedForTest(): void {
  publishedReached();
}

export function usePrograms(run: Run, version: number, selectedKey: string | null) {
  const [list, setList] = useState<ProgramWithResult[] | null>(null);
  // The reads leave the busy flags down; the library's error line is the
  // screen's actions' too.
  const { error, setError, perform } = useOperation();
  const [published, setPublished] = useState<PublishedIndexReply>(EMPTY_PUBLISHED);
  // Why the library could not be read when the operator asked for it.
  const { error: publishedError, setError: setPublishedError, perform: performPublished } = useOperation();
  // The key of the program being evaluated.
  const { working: evaluating, perform: performEvaluation } = useOperation<string>();
  const [evaluationError, setEvaluationError] = useState<{ key: string; text: string } | null>(null);
  const [round, setRound] = useState(0);
  const sequence = useRef(0);
  const versionNow = useRef(version);
  const tried = useRef(new Set<string>());
  // How often each program was marked stale: an evaluation that was already
  // running when a catalog changed answers for the old catalog, so it
  // leaves the program stale and it is evaluated again.
  const staleMarks = useRef(new Map<string, number>());

  // A new version: every program may be tried again. Runs before the
  // evaluation below, which reads both.
  useEffect(() => {
    versionNow.current = version;
    tried.current = new Set();
  }, [version]);

  useEffect(() => {
    const mine = ++sequence.current;
    void perform(
      async () => {
        const reply = await run({ command: 'programs' });
        if (mine !== sequence.current) return;
        const read = Array.isArray(reply) ? reply : [];
        setList((held) => withHeldResults(held, read));
        setError('');
      },
      { idle: true, report: (text) => mine === sequence.current && setError(text) },
    );
  }, [run, version, perform, setError]);

  // A background answer with nothing in it keeps the list there is.
  const readPublished = useCallback(
    (background: boolean) =>
      performPublished(
        async () => {
          const reply = await desktopRequest({ command: 'published_programs', background });
          publishedReached();
          if (!background || reply.programs.length > 0 || reply.catalogs.length > 0) setPublished(reply);
          if (!background) setPublishedError('');
        },
        // The published list is an offer; without it the library still
        // works. A read the operator asked for says why it is missing.
        {
          idle: true,
          report: (text) => {
            publishedFailed();
            if (!background) setPublishedError(text);
          },
        },
      ),
    [performPublished, setPublishedError],
  );

  // Read in the background on arrival, and while the server cannot be
  // reached, again after each pause; a pause still running from an earlier
  // visit is waited out first.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let gone = false;
    const attempt = () => {
      const wait = unreachable.until - Date.now();
      if (wait > 0) {
        timer = setTimeout(attempt, wait);
        return;
      }
      void readPublished(true).then((reached) => {
        if (!reached && !gone) timer = setTimeout(attempt, unreachable.until - Date.now());
      });
    };
    attempt();
    return () => {
      gone = true;
      clearTimeout(timer);
    };
  }, [readPublished]);

  useEffect(() => {
    if (evaluating !== null || !list) return;
    const program = nextToEvaluate(list, selectedKey, tried.current);
    if (!program) return;
    const key = programKey(program);
    const startedAt = versionNow.current;
    const marksAtStart = staleMarks.current.get(key) ?? 0;
    tried.current.add(key);
    void performEvaluation(
      async () => {
        const reply = await desktopRequest({ command: 'evaluate_program', digest: program.digest, station_callsign: program.station_callsign });
        const stale = versionNow.current !== startedAt || (staleMarks.current.get(key) ?? 0) !== marksAtStart;
        setList((l) => l && l.map((p) => (programKey(p) === key ? { ...p, last_result: reply, stale } : p)));
        setEvaluationError((e) => (e?.key === key ? null : e));
      },
      {
        kind: key,
        report: (text) => setEvaluationError({ key, text: `${program.rules.name}: ${text}` }),
        then: () => setRound((r) => r + 1),
      },
    );
  }, [list, selectedKey, version, round, evaluating, performEvaluation]);

  // Evaluated again once a catalog changed what it can show.
  const markStale = useCallback((key: string) => {
    staleMarks.current.set(key, (staleMarks.current.get(key) ?? 0) + 1);
    tried.current.delete(key);
    setList((l) => l && l.map((p) => (programKey(p) === key ? { ...p, stale: true } : p)));
  }, []);

  return {
    list,
    setList,
    error,
    setError,
    published,
    setPublished,
    publishedError,
    readPublished,
    evaluating,
    evaluationError,
    markStale,
  };
}

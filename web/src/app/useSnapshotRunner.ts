// The one copy of the logbook's snapshot and the one operation runner:
// changing requests go one at a time, each followed by a fresh snapshot;
// change notices and window focus collapse into one refresh, which a
// refresh begun after them makes needless.
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';

import { desktopRequest, errorText, listenChanged, type ReplyOf, type Request, type RequestKind, type Run } from '../bridge';
import type { Snapshot } from '../bridge/snapshot';
import { useLatest } from '../hooks/latest';
import { useOperation, type Operation } from '../hooks/useOperation';
import { translate } from '../i18n';

// Sent straight away: they change nothing the snapshot shows, and some poll.
const BYPASS_RUNNER = new Set<RequestKind>(['find_pairing', 'programs', 'catalogs', 'preview_program', 'evaluate_program']);

const REFRESH_DELAY_MS = 100;

export function useSnapshotRunner() {
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  // The page's error line; the runner's own requests write it themselves,
  // since their failure goes on to the caller too.
  const { error, setError, perform } = useOperation();
  const [success, setSuccess] = useState('');
  const [busy, setBusy] = useState(false);
  const [dataVersion, setDataVersion] = useState(0);
  const running = useRef(false);
  // What the shell runs by itself (a sync round, the station services): a
  // change asked for meanwhile waits for it, so that a click is neither
  // refused nor lost when such a task starts beneath it.
  const background = useRef<Promise<unknown> | null>(null);
  const sequence = useRef(0);
  const snapshotRef = useLatest<Snapshot | null>(snapshot);
  // Change notices and focus events seen, and how many of them a version
  // step with its snapshot has been taken after: what is read after a
  // notice came sees its change, so the notice's own refresh would only
  // read the same again (a change of the page's own is announced just
  // before its reply, and the reply already reloads).
  const notices = useRef(0);
  const covered = useRef(0);

  const bumpVersion = useCallback(() => setDataVersion((v) => v + 1), []);

  const refreshSnapshot = useCallback(async () => {
    const mine = ++sequence.current;
    const reply = await desktopRequest({ command: 'snapshot' });
    // Replies are ordered by when they were asked for, not by arrival.
    if (mine === sequence.current) setSnapshot(reply);
  }, []);

  // A refresh outside the lock whose failure takes the page's error line;
  // `clear` takes the line's text away as it starts.
  const refreshShown = useCallback((clear = false) => perform(refreshSnapshot, { idle: true, keepError: !clear }), [perform, refreshSnapshot]);
  useChangeNotices(refreshShown, perform, { notices, covered, sequence }, setError, bumpVersion);

  const runOperation: Run = useCallback(
    async <K extends RequestKind>(request: Request<K>, showError = true): Promise<ReplyOf<K>> => {
      if (BYPASS_RUNNER.has(request.command)) return desktopRequest(request);
      if (running.current) {
        const refused = new Error(translate('Operacja jest już w toku.'));
        if (showError) setError(refused.message);
        throw refused;
      }
      running.current = true;
      setBusy(true);
      setError('');
      setSuccess('');
      try {
        await background.current?.catch(() => {});
        let reply: ReplyOf<K>;
        try {
          reply = await desktopRequest(request);
        } catch (e) {
          if (showError) setError(errorText(e));
          throw e;
        }
        covered.current = notices.current;
        setDataVersion((v) => v + 1);
        try {
          await refreshSnapshot();
        } catch (e) {
          setError(translate('Operacja wykonana, ale nie udało się odświeżyć widoku. {0}', { 0: errorText(e) }));
        }
        return reply;
      } finally {
        running.current = false;
        setBusy(false);
      }
    },
    [refreshSnapshot, setError],
  ) as Run;

  // One task of the shell's own, unless another or a change is under way;
  // false when it did not start.
  const runInBackground = useCallback(async (task: () => Promise<void>) => {
    if (background.current || running.current) return false;
    const pending = task();
    background.current = pending;
    try {
      await pending;
    } finally {
      background.current = null;
    }
    return true;
  }, []);

  // A change made outside the runner has been answered: what shows the
  // logbook reads again now, and a notice that came before the answer asks
  // for nothing more.
  const changedHere = useCallback(() => {
    covered.current = notices.current;
    setDataVersion((v) => v + 1);
    void refreshShown();
  }, [refreshShown]);

  // Outside the one-at-a-time lock; refreshes after.
  const runQuiet: Run = useCallback(
    async <K extends RequestKind>(request: Request<K>): Promise<ReplyOf<K>> => {
      const reply = await desktopRequest(request);
      covered.current = notices.current;
      setDataVersion((v) => v + 1);
      await refreshSnapshot().catch(() => {});
      return reply;
    },
    [refreshSnapshot],
  ) as Run;

  return {
    snapshot,
    snapshotRef,
    error,
    setError,
    success,
    setSuccess,
    busy,
    dataVersion,
    bumpVersion,
    changedHere,
    runInBackground,
    refreshSnapshot,
    refreshShown,
    runOperation,
    runQuiet,
  };
}

export type SnapshotRunner = ReturnType<typeof useSnapshotRunner>;

// Change notices and window focus collapse into one refresh, unless a
// version step after them has read what they announce; a page left drops
// the replies still under way.
function useChangeNotices(
  refreshShown: () => Promise<boolean>,
  perform: Operation<'busy'>['perform'],
  counters: { notices: RefObject<number>; covered: RefObject<number>; sequence: RefObject<number> },
  setError: (text: string) => void,
  bumpVersion: () => void,
) {
  const { notices, covered, sequence } = counters;
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let gone = false;
    let unlisten: (() => void) | undefined;
    const trigger = () => {
      notices.current++;
      clearTimeout(timer);
      timer = setTimeout(() => {
        if (covered.current === notices.current) return;
        covered.current = notices.current;
        bumpVersion();
        void refreshShown();
      }, REFRESH_DELAY_MS);
    };
    window.addEventListener('focus', trigger);
    void perform(
      async () => {
        const u = await listenChanged(trigger);
        if (gone) u();
        else unlisten = u;
      },
      {
        idle: true,
        report: (text) => !gone && setError(translate('Nie działają powiadomienia o zmianach. {0}', { 0: text })),
        then: () => {
          if (!gone) void refreshShown();
        },
      },
    );
    return () => {
      gone = true;
      // A counter, not an element: the replies still under way are dropped.
      // eslint-disable-next-line react-hooks/exhaustive-deps
      sequence.current++;
      clearTimeout(timer);
      window.removeEventListener('focus', trigger);
      unlisten?.();
    };
  }, [perform, refreshShown, notices, covered, sequence, setError, bumpVersion]);
}

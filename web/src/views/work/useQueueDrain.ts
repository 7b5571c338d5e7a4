// The contacts handed over by Enter, saved one at a time in their typed
// order, and the line's moves around them: a contact put into the line,
// the fresh line after one left it, and one taken back into it by the
// operator.
import { useCallback, type MutableRefObject, type RefObject } from 'react';

import { errorText, RequestError, type Run } from '../../bridge';
import { logEntryRequest } from '../../bridge/work';
import { translate } from '../../i18n';
import type { WorkScreenProps } from './props';
import { removePending, storePending } from './storage';
import type { EntryState } from './entryState';
import type { StoredSubmission } from './entryStart';
import { inTypedOrder, originOf, pageRefusal, setAside, submissionOf, type Entered, type Origin } from './entered';
import { entryChanged, freshEntry, randomId, type Belt, type Entry, type Operating, type TypedTime } from './workLogic';

export type Latest = RefObject<{
  props: WorkScreenProps;
  time: TypedTime | null;
  applyStation: (send: Run) => Promise<Operating>;
  run: Run;
  ready: boolean;
}>;

// The line's moves.
export function useLineMoves(s: EntryState, beltRef: MutableRefObject<Belt>, latest: Latest) {
  const { entryRef, setEntryState, originRef, setOrigin, heldRef, queueRef } = s;
  // Puts a contact into the line whole: its fields and, for one that came
  // back, what it was at its Enter (its typed time with it).
  const showInLine = useCallback(
    (next: Entry, origin: Origin | null) => {
      entryRef.current = next;
      setEntryState(next);
      originRef.current = origin;
      setOrigin(origin);
      if (origin) s.setTime(origin.time);
    },
    [entryRef, setEntryState, originRef, setOrigin, s],
  );

  // The line after its contact left it: fresh, whatever waits or was set
  // aside, so that the next keys always begin a contact of their own.
  const freshLine = useCallback(
    (left: Entry) => showInLine(freshEntry(left, beltRef.current.mode, latest.current.time !== null), null),
    [showInLine, beltRef, latest],
  );

  const requeue = useCallback(
    (r: Entered) => {
      queueRef.current = inTypedOrder(queueRef.current, r);
      s.queueChanged();
    },
    [queueRef, s],
  );

  // A contact the operator takes back into the line. What the line held is
  // not lost: a contact entered before waits again among the others, and a
  // line never entered is set aside.
  const bringBack = useCallback(
    (r: Entered) => {
      const line = entryRef.current;
      const origin = originRef.current;
      if (origin?.at) requeue({ ...origin, entry: line });
      else if (entryChanged(line, beltRef.current.mode)) {
        heldRef.current = [...heldRef.current, setAside(line, latest.current.time)];
        s.setHeld(heldRef.current);
      }
      showInLine(r.entry, originOf(r));
    },
    [entryRef, originRef, requeue, beltRef, heldRef, s, latest, showInLine],
  );

  return { freshLine, requeue, bringBack };
}

type Outcome = 'saved' | 'refused' | 'unsettled';

// Sends the waiting contacts in their typed order, the stored one first.
// Each is tried once a run, those the back end refused before too; one the
// page refuses as it stands stays where it is, and the rest go on.
export function useQueueDrain(s: EntryState, latest: Latest, line: ReturnType<typeof useLineMoves>) {
  const { pendingRef, queueRef, sendingRef, setError, setPending, setSaved } = s;
  const { requeue } = line;

  const settle = useCallback(() => {
    const p = latest.current.props;
    removePending(p.collection, p.device);
    pendingRef.current = null;
    setPending(null);
  }, [latest, pendingRef, setPending]);

  // Sends the stored submission.
  const sendStored = useCallback(
    async (record: StoredSubmission): Promise<Outcome> => {
      const { props: p, run: send } = latest.current;
      try {
        await send(logEntryRequest(record), false);
      } catch (e) {
        if (e instanceof RequestError && e.completed) {
          settle();
          // It waits whole beside the line, with the reason, to be sent again
          // under a new id once the cause is mended.
          requeue({ ...record.entered, refused: errorText(e) });
          return 'refused';
        }
        // Unsettled: it stays stored, shown beside the line until it is
        // checked, and the contacts handed over after it wait for it. It
        // never comes into the line: the keys typed meanwhile stay in the
        // contact they belong to.
        setError(errorText(e));
        return 'unsettled';
      }
      settle();
      const call = record.entry.call.trim().toUpperCase();
      setSaved(`✓ ${translate('Zapisano')} ${call}`);
      p.onLogged?.(call);
      return 'saved';
    },
    [latest, settle, requeue, setError, setSaved],
  );

  // An unacknowledged contact is sent again only when `check` asks for it;
  // until then nothing else goes.
  const drain = useCallback(
    async (check = false) => {
      if (sendingRef.current || (pendingRef.current && !check)) return;
      sendingRef.current = true;
      const { applyStation: apply, run: send } = latest.current;
      await s.whileSending(
        async () => {
          try {
            if (pendingRef.current && (await sendStored(pendingRef.current as StoredSubmission)) === 'unsettled') return;
            const tried = new Set<string>();
            for (;;) {
              const next = queueRef.current.find((q) => !tried.has(q.key) && !pageRefusal(q));
              if (!next) break;
              tried.add(next.key);
              if (!latest.current.ready) {
                s.setStall('');
                break;
              }
              const p = latest.current.props;
              let record: StoredSubmission;
              // The station is applied and the record stored before it is sent,
              // so a lost answer is sent again as the same contact.
              try {
                const applied = await apply(send);
                record = { id: randomId(), ...submissionOf(next, applied, p.activity ?? null, Date.now()), entered: next };
                storePending(p.collection, p.device, record);
              } catch (e) {
                // Kept where it waits, whole, until the cause is mended.
                s.setStall(errorText(e));
                break;
              }
              // It leaves the waiting ones only once it is stored for sending: a
              // page that dies in between finds it stored, and drops its copy.
              queueRef.current = queueRef.current.filter((q) => q.key !== next.key);
              s.queueChanged();
              pendingRef.current = record;
              setPending(record);
              if ((await sendStored(record)) === 'unsettled') break;
            }
          } finally {
            sendingRef.current = false;
          }
        },
        { report: setError },
      );
    },
    [sendingRef, latest, s, pendingRef, sendStored, queueRef, setPending, setError],
  );

  return drain;
}

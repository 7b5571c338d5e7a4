// The entry the work screen owns: the entry being typed (kept as a draft),
// its typed time, and the contacts submitted from it. Enter hands the contact
// to a queue and gives the line back at once, so that an operator typing on
// loses no key while the contact is under way; each contact is stored under
// its id before it is sent, so that a submission whose answer was lost is
// sent again as the same contact.
import { useCallback, useEffect, useLayoutEffect, useRef, type MutableRefObject, type RefObject } from 'react';

import type { Run } from '../../bridge';
import { useLatest } from '../../hooks/latest';
import { useRun } from '../../hooks/shell';
import { translate } from '../../i18n';
import { entryChanged, parseTypedTime, reportsForMode, type Belt, type Operating, type TypedTime } from './workLogic';
import { enter, inTypedOrder, type Entered } from './entered';
import { removeDraft, storeDraft } from './storage';
import type { EntryState } from './entryState';
import { useLineMoves, useQueueDrain } from './useQueueDrain';
import type { WorkScreenProps } from './props';

const CLEAR_ARMED_MS = 4000;

export type { EntryFault, EntryState } from './entryState';

interface EntryNeeds {
  mode: string;
  dialogOpen: boolean;
  ready: boolean;
  // The line is open to the keys, so a contact the page cannot save yet can wait.
  holdable: boolean;
  beltRef: MutableRefObject<Belt>;
  applyStation: (send: Run) => Promise<Operating>;
  focusCall: () => void;
  callRef: RefObject<HTMLInputElement | null>;
}

// What the entry does: its keeping (useEntryKeeping), the submission
// through the queue, the clear and the typed time.
export function useWorkEntry(props: WorkScreenProps, s: EntryState, needs: EntryNeeds) {
  const { entryRef, originRef, setEntryState, time, setError, setSaved, setClearArmed } = s;
  const { pendingRef, queueRef, sendingRef } = s;
  const { mode, beltRef, applyStation, focusCall, ready, callRef } = needs;
  const run = useRun();
  const latest = useLatest({ props, time, applyStation, run, ready });
  const changed = useEntryKeeping(props, s, mode, needs.dialogOpen);
  const moves = useLineMoves(s, beltRef, latest);
  const { freshLine, bringBack } = moves;
  const drain = useQueueDrain(s, latest, moves);
  // The waiting contacts are asked for again, the unacknowledged one
  // checked first: sent when the page can save, else kept waiting with its
  // reason.
  const saveWaiting = useCallback(() => {
    if (sendingRef.current) return;
    setError('');
    s.setStall(ready ? null : '');
    if (ready) void drain(true);
  }, [sendingRef, setError, s, ready, drain]);

  // "Check QSO save": the unacknowledged contact is sent again as it was
  // stored. The line stays the operator's meanwhile, with the focus back in
  // its call: the button goes once the save is acknowledged, and the keys
  // typed next must not go with it.
  const check = useCallback(() => {
    if (sendingRef.current || !pendingRef.current) return;
    setError('');
    focusCall();
    void drain(true);
  }, [sendingRef, pendingRef, setError, focusCall, drain]);

  const { editWaiting, takeBack, confirmAhead } = useWaitingMoves(s, { bringBack, focusCall, drain, ready });

  // Enter: the contact, whole as it stands, goes to the waiting contacts and
  // the line is free at once, with the focus in Call before the next key
  // arrives. Whatever the page refuses in it, it waits beside the line with
  // its reason, and the next keys never run on into it.
  const submit = useCallback(() => {
    if (props.revoked) return;
    if (!ready && !needs.holdable) return callRef.current?.select();
    const contact = entryRef.current;
    // An untouched line with contacts waiting or one unacknowledged: Enter
    // asks for them again.
    const untouched = !entryChanged(contact, mode) && !originRef.current;
    if (untouched && (queueRef.current.length > 0 || (pendingRef.current && !sendingRef.current))) return saveWaiting();
    // A line without a call holds no contact yet: the call is asked for.
    if (!contact.call.trim()) {
      s.setFault('call');
      return focusCall();
    }
    const operating = props.operating;
    if (!operating) return;
    const record = enter(contact, originRef.current, {
      ms: Date.now(),
      operating,
      belt: beltRef.current,
      activity: props.activity ?? null,
      time: latest.current.time,
    });
    s.setFault(null);
    setError('');
    queueRef.current = inTypedOrder(queueRef.current, record);
    s.queueChanged();
    freshLine(contact);
    setClearArmed(false);
    setSaved('');
    focusCall();
    // The page cannot save it yet: it waits, shown, and the line is free;
    // behind an unacknowledged contact it waits for that one's check.
    s.setStall(ready ? null : '');
    if (ready) void drain();
  }, [
    mode,
    needs.holdable,
    saveWaiting,
    props.revoked,
    props.operating,
    props.activity,
    pendingRef,
    sendingRef,
    drain,
    ready,
    entryRef,
    originRef,
    beltRef,
    latest,
    s,
    focusCall,
    queueRef,
    freshLine,
    setClearArmed,
    setSaved,
    setError,
    callRef,
  ]);

  const clearEntry = useCallback(() => {
    freshLine(entryRef.current);
    setClearArmed(false);
    setError('');
    setSaved('');
    s.setFault(null);
    focusCall();
  }, [freshLine, entryRef, setClearArmed, setError, setSaved, s, focusCall]);

  const onTimeType = (part: keyof TypedTime, value: string, live: TypedTime) => {
    const typed = { ...(time ?? live), [part]: value };
    s.setTime(typed);
    setSaved('');
    const utc = parseTypedTime(typed);
    if (utc) {
      s.setTimeError('');
      setEntryState((e) => ({ ...e, start_utc: utc }));
    } else s.setTimeError(translate('Wpisz datę jako 2026-09-11 i czas jako 14:09:58.'));
  };
  const onTimeLive = () => {
    s.setTime(null);
    s.setTimeError('');
    setEntryState((e) => ({ ...e, start_utc: null }));
  };

  return { changed, submit, check, confirmAhead, clearEntry, onTimeType, onTimeLive, saveWaiting, editWaiting, takeBack };
}

// The operator's own moves of the waiting and set-aside contacts.
function useWaitingMoves(s: EntryState, p: { bringBack: (r: Entered) => void; focusCall: () => void; drain: () => Promise<void>; ready: boolean }) {
  const { queueRef, heldRef, sendingRef } = s;
  const { bringBack, focusCall, drain, ready } = p;
  // A waiting contact taken into the line for correction, by the operator's
  // own word; what the line held waits or is set aside, never lost.
  const editWaiting = useCallback(
    (key?: string) => {
      const chosen = queueRef.current.find((q) => key === undefined || q.key === key);
      if (!chosen || sendingRef.current) return;
      queueRef.current = queueRef.current.filter((q) => q.key !== chosen.key);
      s.queueChanged();
      if (!queueRef.current.length) s.setStall(null);
      bringBack(chosen);
      focusCall();
    },
    [queueRef, sendingRef, s, bringBack, focusCall],
  );

  // An entry set aside, taken back into the line by the operator.
  const takeBack = useCallback(
    (key: string) => {
      const chosen = heldRef.current.find((h) => h.key === key);
      if (!chosen) return;
      heldRef.current = heldRef.current.filter((h) => h.key !== key);
      s.setHeld(heldRef.current);
      bringBack(chosen);
      focusCall();
    },
    [heldRef, s, bringBack, focusCall],
  );

  // The operator's word for a waiting contact's start far ahead: it goes
  // with that date.
  const confirmAhead = useCallback(
    (key: string) => {
      const chosen = queueRef.current.find((q) => q.key === key);
      if (!chosen) return;
      queueRef.current = inTypedOrder(queueRef.current, { ...chosen, aheadConfirmed: chosen.entry.start_utc });
      s.queueChanged();
      if (ready) void drain();
    },
    [queueRef, s, ready, drain],
  );

  return { editWaiting, takeBack, confirmAhead };
}

// What follows the entry by itself: reports that follow the mode, the dirty
// flag, the draft and the armed clear's end. True when the entry is changed.
function useEntryKeeping(props: WorkScreenProps, s: EntryState, mode: string, dialogOpen: boolean) {
  const { entry, setEntryState, time, details, pending, clearArmed, setClearArmed, draftError, setDraftError, fillMemory } = s;
  const { queued, held, origin } = s;
  // Reports still at the old mode's default follow a new mode, before the
  // page takes its next key: the mode comes with the first snapshot, in the
  // same render that enables Save, and an Enter handled before a later
  // effect would save the entry's reports of no mode (empty).
  const lastMode = useRef(mode);
  useLayoutEffect(() => {
    if (lastMode.current === mode) return;
    const old = lastMode.current;
    lastMode.current = mode;
    // A contact that came back keeps the reports of the mode it was entered on.
    if (!s.originRef.current) setEntryState((e) => reportsForMode(e, old, mode));
  }, [mode, setEntryState, s.originRef]);

  const changed = entryChanged(entry, mode);
  // Said to the shell when it changes, not on every render: the shell's
  // state is an update of its own even when it stays the same.
  const dirty = changed || pending !== null || held.length > 0 || queued.length > 0 || s.submitting || dialogOpen;
  const { onDirty } = props;
  useEffect(() => onDirty(dirty), [dirty, onDirty]);

  // Draft keeping: the line's own entry with what it was at its Enter, what
  // was set aside and what waits, so that a crash loses none of them.
  useEffect(() => {
    const keep = changed || time !== null || origin !== null || held.length > 0 || queued.length > 0;
    if (!keep) return removeDraft(props.collection, props.device);
    const fill = { filled: fillMemory.current.filled, hand: [...fillMemory.current.hand] };
    const line = { entry, origin, time };
    const record = { ...line, details, held: [...held], queued: [...queued], ...fill };
    // The line is written on every key: only a change of the message is an
    // update (an empty one on each key would keep work pending behind the keys).
    const text = storeDraft(props.collection, props.device, record)
      ? ''
      : translate('Nie udało się zachować szkicu. Pozostaw okno otwarte do zapisania QSO.');
    if (text !== draftError) setDraftError(text);
  }, [entry, origin, time, details, held, changed, queued, props.collection, props.device, draftError, setDraftError, fillMemory]);

  useEffect(() => {
    if (!clearArmed) return;
    const timer = setTimeout(() => setClearArmed(false), CLEAR_ARMED_MS);
    return () => clearTimeout(timer);
  }, [clearArmed, setClearArmed]);

  return changed;
}

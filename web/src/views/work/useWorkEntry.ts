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
import {
  callWellFormed,
  datedAhead,
  entryChanged,
  lineEntry,
  locatorWellFormed,
  parseTypedTime,
  reportsForMode,
  type Belt,
  type Operating,
  type TypedTime,
} from './workLogic';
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
  areaRef: RefObject<HTMLElement | null>;
}

// What the entry does: its keeping (useEntryKeeping), the submission
// through the queue, the clear and the typed time.
export function useWorkEntry(props: WorkScreenProps, s: EntryState, needs: EntryNeeds) {
  const { entryRef, setEntryState, time, setError, setSaved, setClearArmed } = s;
  const { pendingRef, queueRef, showsPending, sendingRef, aheadConfirmedRef } = s;
  const { mode, beltRef, applyStation, focusCall, ready, callRef } = needs;
  const run = useRun();
  const latest = useLatest({ props, time, applyStation, run, ready });
  const changed = useEntryKeeping(props, s, mode, needs.dialogOpen);
  const { showInLine, lineAfter, bringBack } = useLineMoves(s, beltRef, latest);
  const drain = useQueueDrain(s, latest, { showInLine, lineAfter, bringBack }, focusCall);
  // The waiting contacts are asked for again: sent when the page can save,
  // else kept waiting with the page's reason.
  const saveWaiting = useCallback(() => {
    if (sendingRef.current) return;
    setError('');
    s.setStall(ready ? null : '');
    if (ready) void drain();
  }, [sendingRef, setError, s, ready, drain]);

  // The first waiting contact taken into the line for correction; what the
  // line held is set aside, shown, not lost.
  const editWaiting = useCallback(() => {
    const [first, ...rest] = queueRef.current;
    if (!first || sendingRef.current) return;
    queueRef.current = rest;
    s.queueChanged();
    if (!rest.length) s.setStall(null);
    bringBack(lineEntry(first));
    focusCall();
  }, [queueRef, sendingRef, s, bringBack, focusCall]);

  // Enter: the contact goes to the queue and the line is free at once, with
  // the focus in Call before the next key arrives.
  const submit = useCallback(() => {
    if (props.revoked) return;
    // The line shows the stored contact: Enter checks it again, and never
    // hands it over a second time as a new contact.
    if (showsPending.current) {
      if (!sendingRef.current) {
        setError('');
        void drain();
      }
      return;
    }
    if (pendingRef.current && !sendingRef.current) {
      setError('');
      return void drain();
    }
    if (!ready && !needs.holdable) return callRef.current?.select();
    const contact = entryRef.current;
    // An untouched line with contacts waiting: Enter asks for them again.
    if (queueRef.current.length > 0 && s.stall !== null && !entryChanged(contact, mode)) return saveWaiting();
    // A call the back end cannot take stays for correction, said by its field.
    if (!callWellFormed(contact.call)) {
      if (!contact.call.trim()) s.setFault('call');
      return focusCall();
    }
    if (!locatorWellFormed(contact.gridsquare)) {
      s.setFault('locator');
      needs.areaRef.current?.querySelector<HTMLInputElement>('.entry-field.locator input')?.focus();
      return;
    }
    if (datedAhead(contact.start_utc) && aheadConfirmedRef.current !== contact.start_utc) {
      s.setAhead(contact.start_utc ?? null);
      return;
    }
    s.setAhead(null);
    s.setFault(null);
    setError('');
    queueRef.current.push({ ...contact, entered_at: Date.now() });
    s.queueChanged();
    showInLine(lineAfter(contact));
    setClearArmed(false);
    setSaved('');
    focusCall();
    // The page cannot save it yet: it waits, shown, and the line is free.
    s.setStall(ready ? null : '');
    if (ready) void drain();
  }, [
    mode,
    needs.holdable,
    saveWaiting,
    props.revoked,
    showsPending,
    pendingRef,
    sendingRef,
    drain,
    ready,
    entryRef,
    s,
    focusCall,
    needs.areaRef,
    aheadConfirmedRef,
    queueRef,
    showInLine,
    lineAfter,
    setClearArmed,
    setSaved,
    setError,
    callRef,
  ]);

  // The operator's word for a start far ahead, for this Enter alone: a start
  // far ahead is asked about for each contact that carries it, also when
  // this Enter stopped short of the save.
  const confirmAhead = useCallback(() => {
    aheadConfirmedRef.current = s.ahead;
    submit();
    aheadConfirmedRef.current = null;
  }, [aheadConfirmedRef, s, submit]);

  const clearEntry = useCallback(() => {
    showInLine(lineAfter(entryRef.current));
    setClearArmed(false);
    setError('');
    setSaved('');
    s.setFault(null);
    s.setAhead(null);
    focusCall();
  }, [showInLine, lineAfter, entryRef, setClearArmed, setError, setSaved, s, focusCall]);

  const onTimeType = (part: keyof TypedTime, value: string, live: TypedTime) => {
    const typed = { ...(time ?? live), [part]: value };
    s.setTime(typed);
    s.setAhead(null);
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

  return { changed, submit, confirmAhead, clearEntry, onTimeType, onTimeLive, saveWaiting, editWaiting };
}

// What follows the entry by itself: reports that follow the mode, the dirty
// flag, the draft and the armed clear's end. True when the entry is changed.
function useEntryKeeping(props: WorkScreenProps, s: EntryState, mode: string, dialogOpen: boolean) {
  const { entry, setEntryState, time, details, pending, clearArmed, setClearArmed, draftError, setDraftError, fillMemory } = s;
  const { queued, held, unsettled } = s;
  // Reports still at the old mode's default follow a new mode, before the
  // page takes its next key: the mode comes with the first snapshot, in the
  // same render that enables Save, and an Enter handled before a later
  // effect would save the entry's reports of no mode (empty).
  const lastMode = useRef(mode);
  useLayoutEffect(() => {
    if (lastMode.current === mode) return;
    const old = lastMode.current;
    lastMode.current = mode;
    if (!unsettled) setEntryState((e) => reportsForMode(e, old, mode));
  }, [mode, unsettled, setEntryState]);

  const changed = entryChanged(entry, mode);
  // Said to the shell when it changes, not on every render: the shell's
  // state is an update of its own even when it stays the same.
  const dirty = changed || pending !== null || held.length > 0 || queued.length > 0 || s.submitting || dialogOpen;
  const { onDirty } = props;
  useEffect(() => onDirty(dirty), [dirty, onDirty]);

  // Draft keeping: the line's own entry, what was set aside and what waits
  // in the queue, so that a crash loses none of them; while the line shows
  // the stored contact, only what was set aside.
  useEffect(() => {
    const [first, ...rest] = unsettled ? held : [entry, ...held];
    const keep = unsettled ? first !== undefined : changed || time !== null || held.length > 0 || queued.length > 0;
    if (!keep || !first) return removeDraft(props.collection, props.device);
    const fill = { filled: fillMemory.current.filled, hand: [...fillMemory.current.hand] };
    const record = { entry: first, time: unsettled ? null : time, details, held: rest, queued: [...queued], ...fill };
    // The line is written on every key: only a change of the message is an
    // update (an empty one on each key would keep work pending behind the keys).
    const text = storeDraft(props.collection, props.device, record)
      ? ''
      : translate('Nie udało się zachować szkicu. Pozostaw okno otwarte do zapisania QSO.');
    if (text !== draftError) setDraftError(text);
  }, [entry, time, details, held, unsettled, changed, queued, props.collection, props.device, draftError, setDraftError, fillMemory]);

  useEffect(() => {
    if (!clearArmed) return;
    const timer = setTimeout(() => setClearArmed(false), CLEAR_ARMED_MS);
    return () => clearTimeout(timer);
  }, [clearArmed, setClearArmed]);

  return changed;
}

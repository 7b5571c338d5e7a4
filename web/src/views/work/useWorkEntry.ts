// The entry the work screen owns: the entry being typed (kept as a draft),
// its typed time, and the contacts submitted from it. Enter hands the contact
// to a queue and gives the line back at once, so that an operator typing on
// loses no key while the contact is under way; each contact is stored under
// its id before it is sent, so that a submission whose answer was lost is
// sent again as the same contact.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type MutableRefObject, type RefObject } from 'react';

import { errorText, RequestError, type Run } from '../../bridge';
import { logEntryRequest, type Submission } from '../../bridge/work';
import { useLatest } from '../../hooks/latest';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import {
  callWellFormed,
  datedAhead,
  entryChanged,
  freshEntry,
  locatorWellFormed,
  parseTypedTime,
  randomId,
  reportsForMode,
  type Belt,
  type Entry,
  type Operating,
  type TypedTime,
} from './workLogic';
import { removeDraft, removePending, storeDraft, storePending } from './storage';
import { startState, type FillMemory } from './entryStart';
import type { WorkScreenProps } from './props';

const CLEAR_ARMED_MS = 4000;

// What stops a contact in the entry line before it is sent, said by its field.
export type EntryFault = 'call' | 'locator' | null;

// The state alone, so that the belt and the entry can share its error line.
export function useEntryState(props: WorkScreenProps) {
  const [start] = useState(() => startState(props));
  const [entry, setEntryState] = useState<Entry>(start.entry);
  const [time, setTime] = useState<TypedTime | null>(start.time);
  const [details, setDetails] = useState(start.details);
  const [pending, setPending] = useState<Submission | null>(start.pending);
  const pendingRef = useRef<Submission | null>(start.pending);
  // Contacts handed over by Enter and not yet sent, the first one next.
  const queueRef = useRef<Entry[]>([]);
  // Entries the line held when a contact came back to it, in the order they
  // return once that contact is saved or cleared.
  const [held, setHeld] = useState<Entry[]>(start.held);
  const heldRef = useRef<Entry[]>(start.held);
  // Whether the line shows the stored contact itself (unsettled, or back
  // from the start) rather than an entry of its own.
  const showsPending = useRef(start.pending !== null);
  // Counts the queue's changes, so that the draft keeps what waits in it.
  const [queueVersion, setQueueVersion] = useState(0);
  const queueChanged = useCallback(() => setQueueVersion((v) => v + 1), []);
  // The queue under way; its contacts' failures are said one by one.
  const sending = useOperation();
  const sendingRef = useRef(false);
  const [fault, setFault] = useState<EntryFault>(null);
  // The start far ahead that waits for the operator's word, and the one given it.
  const [ahead, setAhead] = useState<string | null>(null);
  const aheadConfirmedRef = useRef<string | null>(null);
  // The error line; the belt's station changes report on the same line.
  const save = useOperation();
  const [saved, setSaved] = useState('');
  const [clearArmed, setClearArmed] = useState(false);
  const [draftError, setDraftError] = useState('');
  const [timeError, setTimeError] = useState('');
  const entryRef = useLatest(entry);
  const fillMemory = useRef<FillMemory>(start.fill);
  return {
    entry,
    fillMemory,
    setEntryState,
    entryRef,
    time,
    setTime,
    details,
    setDetails,
    pending,
    setPending,
    pendingRef,
    queueRef,
    queueVersion,
    queueChanged,
    held,
    setHeld,
    heldRef,
    showsPending,
    submitting: sending.busy,
    whileSending: sending.perform,
    sendingRef,
    unsettled: pending !== null && !sending.busy,
    fault,
    setFault,
    ahead,
    setAhead,
    aheadConfirmedRef,
    error: save.error,
    setError: save.setError,
    perform: save.perform,
    saved,
    setSaved,
    clearArmed,
    setClearArmed,
    draftError,
    setDraftError,
    timeError,
    setTimeError,
  };
}

export type EntryState = ReturnType<typeof useEntryState>;

interface EntryNeeds {
  mode: string;
  dialogOpen: boolean;
  ready: boolean;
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
  const latest = useLatest({ props, time, applyStation, run });
  const changed = useEntryKeeping(props, s, mode, needs.dialogOpen);
  const { showInLine, lineAfter, bringBack } = useLineMoves(s, beltRef, latest);
  const drain = useQueueDrain(s, latest, { showInLine, lineAfter, bringBack }, focusCall);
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
    // The line stays as it is, its call chosen: the next call typed takes
    // its place instead of running on at its end.
    if (!ready) return callRef.current?.select();
    const contact = entryRef.current;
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
    queueRef.current.push(contact);
    s.queueChanged();
    showInLine(lineAfter(contact));
    setClearArmed(false);
    setSaved('');
    focusCall();
    void drain();
  }, [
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

  return { changed, submit, confirmAhead, clearEntry, onTimeType, onTimeLive };
}

type Latest = RefObject<{ props: WorkScreenProps; time: TypedTime | null; applyStation: (send: Run) => Promise<Operating>; run: Run }>;

// What follows the entry by itself: reports that follow the mode, the dirty
// flag, the draft and the armed clear's end. True when the entry is changed.
function useEntryKeeping(props: WorkScreenProps, s: EntryState, mode: string, dialogOpen: boolean) {
  const { entry, setEntryState, time, details, pending, clearArmed, setClearArmed, draftError, setDraftError, fillMemory } = s;
  const { queueRef, held, unsettled } = s;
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
  const dirty = changed || pending !== null || held.length > 0 || s.submitting || dialogOpen;
  const { onDirty } = props;
  useEffect(() => onDirty(dirty), [dirty, onDirty]);

  // Draft keeping: the line's own entry, what was set aside and what waits
  // in the queue, so that a crash loses none of them; while the line shows
  // the stored contact, only what was set aside.
  useEffect(() => {
    const queued = [...queueRef.current];
    const [first, ...rest] = unsettled ? held : [entry, ...held];
    const keep = unsettled ? first !== undefined : changed || time !== null || held.length > 0 || queued.length > 0;
    if (!keep || !first) return removeDraft(props.collection, props.device);
    const fill = { filled: fillMemory.current.filled, hand: [...fillMemory.current.hand] };
    const record = { entry: first, time: unsettled ? null : time, details, held: rest, queued, ...fill };
    // The line is written on every key: only a change of the message is an
    // update (an empty one on each key would keep work pending behind the keys).
    const text = storeDraft(props.collection, props.device, record)
      ? ''
      : translate('Nie udało się zachować szkicu. Pozostaw okno otwarte do zapisania QSO.');
    if (text !== draftError) setDraftError(text);
  }, [
    entry,
    time,
    details,
    held,
    unsettled,
    changed,
    s.queueVersion,
    queueRef,
    props.collection,
    props.device,
    draftError,
    setDraftError,
    fillMemory,
  ]);

  useEffect(() => {
    if (!clearArmed) return;
    const timer = setTimeout(() => setClearArmed(false), CLEAR_ARMED_MS);
    return () => clearTimeout(timer);
  }, [clearArmed, setClearArmed]);

  return changed;
}

// The line's moves: a contact put into it, what follows a contact that left
// it, and a contact that comes back.
function useLineMoves(s: EntryState, beltRef: MutableRefObject<Belt>, latest: Latest) {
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

function useQueueDrain(s: EntryState, latest: Latest, line: ReturnType<typeof useLineMoves>, focusCall: () => void) {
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
            if (!record) {
              // The contact leaves the queue, and so the draft, only once it is
              // stored for sending: a page that dies in between keeps it.
              const next = queueRef.current[0];
              if (!next) break;
              // Two stages: the station is applied and the record stored before
              // it is sent, so a lost answer is sent again as the same contact.
              try {
                const expected = await apply(send);
                record = { id: randomId(), entry: next, expected_operating: expected };
                storePending(p.collection, p.device, record);
              } catch (e) {
                queueRef.current.shift();
                s.queueChanged();
                bringBack(next);
                setError(errorText(e));
                continue;
              }
              queueRef.current.shift();
              s.queueChanged();
              pendingRef.current = record;
              setPending(record);
            }
            try {
              await send(logEntryRequest(record), false);
            } catch (e) {
              setError(errorText(e));
              if (e instanceof RequestError && e.completed) {
                removePending(p.collection, p.device);
                pendingRef.current = null;
                setPending(null);
                // A contact checked again from the line is there already, now open.
                const shown = showsPending.current;
                showsPending.current = false;
                if (!shown) bringBack(record.entry);
                continue;
              }
              // Unsettled: the line shows the stored contact, locked, until it is
              // checked; the contacts handed over after it wait beside the line,
              // each to be saved again by its own Enter.
              bringBack(record.entry);
              showsPending.current = true;
              const waiting = queueRef.current.splice(0);
              if (waiting.length) {
                heldRef.current = [...waiting, ...heldRef.current];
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

// The entry the work screen owns: the entry being typed (kept as a draft),
// its typed time, and the entry being submitted, which is stored under its
// id before it is sent, so that a submission whose answer was lost is sent
// again as the same contact.
import { useCallback, useEffect, useRef, useState, type MutableRefObject } from 'react';

import { RequestError, type Run } from '../../bridge';
import { logEntryRequest, type Submission } from '../../bridge/work';
import { useLatest } from '../../hooks/latest';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { readDraft, readPendingEntry } from '../shared/storedRecords';
import {
  callWellFormed,
  entryChanged,
  freshEntry,
  newEntry,
  parseTypedTime,
  randomId,
  reportsForMode,
  type Belt,
  type Entry,
  type Operating,
  type TypedTime,
} from './rules';
import { removeDraft, removePending, storeDraft, storePending } from './storage';
import type { WorkScreenProps } from './props';

const CLEAR_ARMED_MS = 4000;

interface Start {
  entry: Entry;
  time: TypedTime | null;
  details: boolean;
  pending: Submission | null;
  fill: FillMemory;
}

// The entry's values that the contact context filled in, and the fields the
// operator set by hand; kept with the draft.
export interface FillMemory {
  filled: Record<string, string>;
  hand: Set<string>;
}

const noFill = (): FillMemory => ({ filled: {}, hand: new Set() });

function storedFill(draft: { filled?: unknown; hand?: unknown }): FillMemory {
  const filled: Record<string, string> = {};
  if (draft.filled && typeof draft.filled === 'object') {
    for (const [k, v] of Object.entries(draft.filled as Record<string, unknown>)) if (typeof v === 'string') filled[k] = v;
  }
  const hand = Array.isArray(draft.hand) ? draft.hand.filter((f): f is string => typeof f === 'string') : [];
  return { filled, hand: new Set(hand) };
}

function startState(props: WorkScreenProps): Start {
  const pending = readPendingEntry(props.collection, props.device) as Submission | null;
  if (pending) return { entry: pending.entry, time: null, details: false, pending, fill: noFill() };
  const draft = readDraft(props.collection, props.device);
  if (draft) {
    const time = draft.time && typeof draft.time === 'object' ? (draft.time as TypedTime) : null;
    return {
      entry: { ...newEntry(props.operating?.mode ?? ''), ...(draft.entry as Partial<Entry>) },
      time,
      details: draft.details === true,
      pending: null,
      fill: storedFill(draft),
    };
  }
  return { entry: newEntry(props.operating?.mode ?? ''), time: null, details: false, pending: null, fill: noFill() };
}

// The state alone, so that the belt and the entry can share its error line.
export function useEntryState(props: WorkScreenProps) {
  const [start] = useState(() => startState(props));
  const [entry, setEntryState] = useState<Entry>(start.entry);
  const [time, setTime] = useState<TypedTime | null>(start.time);
  const [details, setDetails] = useState(start.details);
  const [pending, setPending] = useState<Submission | null>(start.pending);
  // The save's busy flag and error line; the belt's station changes report
  // on the same line.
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
    submitting: save.busy,
    performSave: save.perform,
    error: save.error,
    setError: save.setError,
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
}

// What the entry does: reports that follow the mode, the dirty flag, the
// draft, the armed clear, the submission and the typed time.
export function useWorkEntry(props: WorkScreenProps, s: EntryState, needs: EntryNeeds) {
  const {
    entry,
    entryRef,
    setEntryState,
    time,
    details,
    pending,
    setPending,
    performSave,
    setError,
    setSaved,
    clearArmed,
    setClearArmed,
    setDraftError,
    fillMemory,
  } = s;
  const { mode, beltRef, applyStation, focusCall, ready } = needs;
  const inFlight = useRef(false);
  const run = useRun();

  // Reports still at the old mode's default follow a new mode.
  const lastMode = useRef(mode);
  useEffect(() => {
    if (lastMode.current === mode) return;
    const old = lastMode.current;
    lastMode.current = mode;
    if (!pending) setEntryState((e) => reportsForMode(e, old, mode));
  }, [mode, pending, setEntryState]);

  const changed = entryChanged(entry, mode);
  useEffect(() => props.onDirty(changed || pending !== null || needs.dialogOpen), [changed, pending, needs.dialogOpen, props]);

  // Draft keeping.
  useEffect(() => {
    if (pending) return;
    if (changed || time) {
      const fill = { filled: fillMemory.current.filled, hand: [...fillMemory.current.hand] };
      if (storeDraft(props.collection, props.device, { entry, time, details, ...fill })) setDraftError('');
      else setDraftError(translate('Nie udało się zachować szkicu. Pozostaw okno otwarte do zapisania QSO.'));
    } else removeDraft(props.collection, props.device);
  }, [entry, time, details, pending, changed, props.collection, props.device, setDraftError, fillMemory]);

  useEffect(() => {
    if (!clearArmed) return;
    const timer = setTimeout(() => setClearArmed(false), CLEAR_ARMED_MS);
    return () => clearTimeout(timer);
  }, [clearArmed, setClearArmed]);

  const submit = useCallback(async () => {
    if (inFlight.current) return;
    if (!pending && !ready) return;
    // A call the back end cannot take stays for correction, said by its field.
    if (!pending && !callWellFormed(entryRef.current.call)) return focusCall();
    inFlight.current = true;
    setSaved('');
    // Two stages: the station is applied and the record stored before it is
    // sent, so a lost answer is sent again as the same contact.
    await performSave(async () => {
      let record = pending;
      if (!record) {
        const expected = await applyStation(run);
        record = { id: randomId(), entry: entryRef.current, expected_operating: expected };
        storePending(props.collection, props.device, record);
        setPending(record);
      }
      try {
        await run(logEntryRequest(record), false);
        removeDraft(props.collection, props.device);
        removePending(props.collection, props.device);
        setPending(null);
        const call = record.entry.call.trim().toUpperCase();
        setEntryState(freshEntry(record.entry, beltRef.current.mode, time !== null));
        setClearArmed(false);
        setSaved(`✓ ${translate('Zapisano')} ${call}`);
        props.onLogged?.(call);
        focusCall();
      } catch (e) {
        if (e instanceof RequestError && e.completed) {
          removePending(props.collection, props.device);
          setPending(null);
        }
        throw e;
      }
    });
    inFlight.current = false;
  }, [pending, ready, applyStation, props, run, time, focusCall, beltRef, entryRef, setClearArmed, setEntryState, performSave, setPending, setSaved]);

  const clearEntry = useCallback(() => {
    setEntryState((e) => freshEntry(e, beltRef.current.mode, time !== null));
    setClearArmed(false);
    setError('');
    setSaved('');
    focusCall();
  }, [time, focusCall, beltRef, setClearArmed, setEntryState, setError, setSaved]);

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

  return { changed, submit, clearEntry, onTimeType, onTimeLive };
}

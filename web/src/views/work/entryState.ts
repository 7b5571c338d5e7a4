// The work screen's entry state alone, so that the belt, the entry and the
// queue that sends its contacts can share it.
import { useCallback, useRef, useState } from 'react';

import type { Submission } from '../../bridge/work';
import { useLatest } from '../../hooks/latest';
import { useOperation } from '../../hooks/useOperation';
import { startState, type FillMemory } from './entryStart';
import type { WorkScreenProps } from './props';
import type { Entry, Queued, TypedTime } from './workLogic';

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
  const queueRef = useRef<Queued[]>(start.queued);
  // Entries the line held when a contact came back to it, in the order they
  // return once that contact is saved or cleared.
  const [held, setHeld] = useState<Entry[]>(start.held);
  const heldRef = useRef<Entry[]>(start.held);
  // Whether the line shows the stored contact itself (unsettled, or back
  // from the start) rather than an entry of its own.
  const showsPending = useRef(start.pending !== null);
  // Why the queue waits, its contacts shown beside the line: '' while the
  // page refuses to save (the readiness hint says why), else the back end's
  // refusal; null while it runs. A refused contact never comes back into
  // the line by itself, where the next one's keys would run on in it.
  const [stall, setStall] = useState<string | null>(start.queued.length ? '' : null);
  // The queue as the render sees it; the draft keeps it.
  const [queued, setQueued] = useState<readonly Queued[]>(start.queued);
  const queueChanged = useCallback(() => setQueued([...queueRef.current]), []);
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
    queueChanged,
    queued,
    stall,
    setStall,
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

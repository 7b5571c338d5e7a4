// The work screen's entry state alone, so that the belt, the entry and the
// queue that sends its contacts can share it.
import { useCallback, useRef, useState } from 'react';

import type { Submission } from '../../bridge/work';
import { useLatest } from '../../hooks/latest';
import { useOperation } from '../../hooks/useOperation';
import { startState, type FillMemory } from './entryStart';
import type { WorkScreenProps } from './props';
import type { Entered, Origin } from './entered';
import type { Entry, TypedTime } from './workLogic';

// What keeps an Enter from handing anything over: the line holds no call.
export type EntryFault = 'call' | null;

// The state alone, so that the belt and the entry can share its error line.
export function useEntryState(props: WorkScreenProps) {
  const [start] = useState(() => startState(props));
  const [entry, setEntryState] = useState<Entry>(start.entry);
  const [time, setTime] = useState<TypedTime | null>(start.time);
  const [details, setDetails] = useState(start.details);
  const [pending, setPending] = useState<Submission | null>(start.pending);
  const pendingRef = useRef<Submission | null>(start.pending);
  // What the line's contact was at its first Enter, while the line holds
  // one that came back into it; null for a contact not yet entered.
  const [origin, setOrigin] = useState<Origin | null>(start.origin);
  const originRef = useRef<Origin | null>(start.origin);
  // Contacts handed over by Enter and not yet saved, in their typed order.
  const queueRef = useRef<Entered[]>(start.queued);
  // What the line held, never entered, when a contact came back into it;
  // each returns only when the operator takes it back.
  const [held, setHeld] = useState<Entered[]>(start.held);
  const heldRef = useRef<Entered[]>(start.held);
  // Why the queue waits, its contacts shown beside the line: '' while the
  // page refuses to save (the readiness hint says why), else the back end's
  // refusal; null while it runs. A refused contact never comes back into
  // the line by itself, where the next one's keys would run on in it.
  const [stall, setStall] = useState<string | null>(start.queued.length ? '' : null);
  // The queue as the render sees it; the draft keeps it.
  const [queued, setQueued] = useState<readonly Entered[]>(start.queued);
  const queueChanged = useCallback(() => setQueued([...queueRef.current]), []);
  // The queue under way; its contacts' failures are said one by one.
  const sending = useOperation();
  const sendingRef = useRef(false);
  const [fault, setFault] = useState<EntryFault>(null);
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
    origin,
    setOrigin,
    originRef,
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
    submitting: sending.busy,
    whileSending: sending.perform,
    sendingRef,
    unsettled: pending !== null && !sending.busy,
    fault,
    setFault,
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

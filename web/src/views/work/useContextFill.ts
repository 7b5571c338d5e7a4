// Filling the entry's empty fields from the context of the call being
// typed: what was filled is remembered (with the draft, so a reload keeps
// it), so that it is emptied again for another call, and a field the
// operator set by hand is left alone.
import { useEffect, useLayoutEffect, useRef, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';

import { CONTEXT_FIELDS, entryValue, fillValue, withEntryValue, type ContextField, type useContactContext } from './context';
import { entityName } from '../shared/countries';
import type { Entry } from './workLogic';
import type { FillMemory } from './entryStart';

// The entry with its empty context fields (and those still as filled) taken
// from the context; each value put in is noted in `noted`.
function filledFrom(e: Entry, context: ReturnType<typeof useContactContext>, memory: FillMemory, noted: Record<string, string>): Entry {
  let next = e;
  for (const field of CONTEXT_FIELDS) {
    const { filled, hand } = memory;
    if (!context.values[field]?.length || hand.has(field)) continue;
    const current = entryValue(next, field);
    if (current.trim() && current !== filled[field]) continue;
    const value = fillValue(context.values, field, context.call);
    if (value && value !== current) {
      next = withEntryValue(next, field, value);
      noted[field] = value;
    }
  }
  return next;
}

export function useContextFill(
  context: ReturnType<typeof useContactContext>,
  entry: Entry,
  setEntryState: Dispatch<SetStateAction<Entry>>,
  memoryRef: MutableRefObject<FillMemory>,
) {
  // Both effects below run on every key of the call. Each asks for an update
  // only when it has something to change: an update asked for and found
  // empty still leaves work pending behind the key's own render, and keys
  // typed faster than that work is done stack up until React refuses every
  // update ("Maximum update depth exceeded") and drops the keys themselves.
  const contextCall = useRef(context.call);
  // Values put in and not yet shown: one that lands in the field the operator
  // has just entered is selected, so that the keys they go on typing replace
  // it, where they would run on after it or be refused by a full field.
  const unseen = useRef<Partial<Record<ContextField, string>>>({});
  useEffect(() => {
    if (contextCall.current === context.call) return;
    contextCall.current = context.call;
    const { filled, hand } = memoryRef.current;
    memoryRef.current = { filled: {}, hand: new Set() };
    unseen.current = {};
    const emptied = (e: Entry) => {
      let next = e;
      for (const [field, value] of Object.entries(filled) as [ContextField, string][]) {
        if (!hand.has(field) && entryValue(next, field) === value) next = withEntryValue(next, field, '');
      }
      return next;
    };
    if (emptied(entry) !== entry) setEntryState(emptied);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- runs when the call changes; the entry only says whether there is anything to empty
  }, [context.call, setEntryState, memoryRef]);
  useEffect(() => {
    if (entry.call.trim().toUpperCase() !== context.call) return;
    if (filledFrom(entry, context, memoryRef.current, {}) === entry) return;
    // From the entry as it stands when the update runs: a keystroke queued
    // just before the context answered is kept.
    setEntryState((e) => {
      if (e.call.trim().toUpperCase() !== context.call) return e;
      const noted: Record<string, string> = {};
      const next = filledFrom(e, context, memoryRef.current, noted);
      Object.assign(memoryRef.current.filled, noted);
      Object.assign(unseen.current, noted);
      return next;
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- fills when the context changes, not on each keystroke
  }, [context.values, context.call, setEntryState, memoryRef]);
  useLayoutEffect(() => {
    const waiting = unseen.current;
    for (const field of Object.keys(waiting) as ContextField[]) {
      const value = waiting[field];
      // An update may be computed before the render that shows it.
      if (entryValue(entry, field) !== value) continue;
      delete waiting[field];
      const input = document.activeElement;
      if (input instanceof HTMLInputElement && input.dataset.fill === field && input.value === value) input.select();
    }
  });

  const takeCandidate = (field: ContextField, value: string) => {
    if (field === 'DXCC') memoryRef.current.hand.add('COUNTRY');
    memoryRef.current.hand.add(field);
    setEntryState((e) => {
      const next = withEntryValue(e, field, value);
      return field === 'DXCC' ? withEntryValue(next, 'COUNTRY', entityName(value)) : next;
    });
  };

  // A context field typed by the operator is theirs from now on.
  const typedByHand = (field?: string) => {
    if (!field || !(CONTEXT_FIELDS as readonly string[]).includes(field)) return;
    memoryRef.current.hand.add(field);
    delete unseen.current[field as ContextField];
  };

  return { takeCandidate, typedByHand };
}

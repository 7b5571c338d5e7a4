// Filling the entry's empty fields from the context of the call being
// typed: what was filled is remembered (with the draft, so a reload keeps
// it), so that it is emptied again for another call, and a field the
// operator set by hand is left alone.
import { useEffect, useRef, type Dispatch, type MutableRefObject, type SetStateAction } from 'react';

import { CONTEXT_FIELDS, entryValue, fillValue, withEntryValue, type ContextField, type useContactContext } from './context';
import { entityName } from '../shared/countries';
import type { Entry } from './workLogic';
import type { FillMemory } from './useWorkEntry';

export function useContextFill(
  context: ReturnType<typeof useContactContext>,
  entry: Entry,
  setEntryState: Dispatch<SetStateAction<Entry>>,
  pending: unknown,
  memoryRef: MutableRefObject<FillMemory>,
) {
  const contextCall = useRef(context.call);
  useEffect(() => {
    if (contextCall.current === context.call) return;
    contextCall.current = context.call;
    const { filled, hand } = memoryRef.current;
    memoryRef.current = { filled: {}, hand: new Set() };
    if (pending) return;
    setEntryState((e) => {
      let next = e;
      for (const [field, value] of Object.entries(filled) as [ContextField, string][]) {
        if (!hand.has(field) && entryValue(next, field) === value) next = withEntryValue(next, field, '');
      }
      return next;
    });
  }, [context.call, pending, setEntryState, memoryRef]);
  useEffect(() => {
    if (pending || entry.call.trim().toUpperCase() !== context.call) return;
    // From the entry as it stands when the update runs: a keystroke queued
    // just before the context answered is kept.
    setEntryState((e) => {
      if (e.call.trim().toUpperCase() !== context.call) return e;
      let next = e;
      for (const field of CONTEXT_FIELDS) {
        const { filled, hand } = memoryRef.current;
        if (!context.values[field]?.length || hand.has(field)) continue;
        const current = entryValue(next, field);
        if (current.trim() && current !== filled[field]) continue;
        const value = fillValue(context.values, field, context.call);
        if (value && value !== current) {
          next = withEntryValue(next, field, value);
          filled[field] = value;
        }
      }
      return next;
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- fills when the context changes, not on each keystroke
  }, [context.values, context.call, pending, setEntryState, memoryRef]);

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
    if (field && (CONTEXT_FIELDS as readonly string[]).includes(field)) memoryRef.current.hand.add(field);
  };

  return { takeCandidate, typedByHand };
}

import { render, renderHook } from '@testing-library/react';
import { useLayoutEffect, useRef, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';

import type { Candidates, useContactContext } from './context';
import { newEntry, type Entry } from './workLogic';
import { useContextFill } from './useContextFill';

type Context = ReturnType<typeof useContactContext>;
const contextOf = (call: string, values: Candidates) => ({ call, values }) as unknown as Context;

// The entry as the work screen holds it, with an edit that lands in the same
// moment as the context's answer: queued before the fill's own update runs.
interface Props {
  context: Context;
  typed?: Partial<Entry>;
}
function useEntry({ context, typed }: Props) {
  const [entry, setEntry] = useState<Entry>({ ...newEntry('SSB'), call: 'SP5ABC' });
  useLayoutEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the edit that races the fill
    if (typed) setEntry((e) => ({ ...e, ...typed }));
  }, [typed]);
  const memory = useRef({ filled: {}, hand: new Set<string>() });
  const fill = useContextFill(context, entry, setEntry, memory);
  return { entry, fill };
}

describe('the context fill', () => {
  it('keeps what was typed as the context answered', () => {
    const { result, rerender } = renderHook(useEntry, { initialProps: { context: contextOf('SP5ABC', {}) } as Props });
    rerender({
      context: contextOf('SP5ABC', { NAME: [{ value: 'Jan', sources: ['QRZ'] }] }),
      typed: { comment: 'tnx fer call' },
    });
    expect(result.current.entry.name).toBe('Jan');
    expect(result.current.entry.comment).toBe('tnx fer call');
  });

  it('fills only the call it answered for and leaves a field set by hand', () => {
    const { result, rerender } = renderHook(useEntry, { initialProps: { context: contextOf('SP5ABC', {}) } as Props });
    rerender({ context: contextOf('SP5ABC', {}), typed: { call: 'SP5AB' } });
    rerender({ context: contextOf('SP5ABC', { NAME: [{ value: 'Jan', sources: ['QRZ'] }] }), typed: { call: 'SP5AB' } });
    expect(result.current.entry.name).toBe('');

    const { result: other, rerender: again } = renderHook(useEntry, { initialProps: { context: contextOf('SP5ABC', {}) } as Props });
    other.current.fill.typedByHand('QTH');
    again({ context: contextOf('SP5ABC', { QTH: [{ value: 'Warsaw', sources: ['QRZ'] }], NAME: [{ value: 'Jan', sources: ['QRZ'] }] }) });
    expect(other.current.entry.qth).toBe('');
    expect(other.current.entry.name).toBe('Jan');
  });

  it('asks for no update on a key of the call that leaves nothing to fill or empty', () => {
    // Each update asked for, even one that changes nothing, is work left
    // behind the key; keys typed faster than it is done pile it up.
    const setEntry = vi.fn();
    const memory = { current: { filled: {}, hand: new Set<string>() } };
    const { rerender } = renderHook(
      ({ call, name = '' }: { call: string; name?: string }) =>
        useContextFill(contextOf(call, {}), { ...newEntry('SSB'), call, name }, setEntry, memory),
      { initialProps: { call: 'S' } as { call: string; name?: string } },
    );
    for (const call of ['SP', 'SP5', 'SP5A', 'SP5AB', 'SP5ABC']) rerender({ call });
    expect(setEntry).not.toHaveBeenCalled();
    // what was filled for one call is still emptied for the next
    memory.current = { filled: { NAME: 'Jan' }, hand: new Set() };
    rerender({ call: 'SP5ABD', name: 'Jan' });
    expect(setEntry).toHaveBeenCalledTimes(1);
  });

  it('selects a value filled into the field the operator is in, so the next key replaces it', () => {
    // Two inputs as the entry line has them; the operator has entered QTH,
    // the context answers with both fields before their first key.
    function Line({ context }: { context: Context }) {
      const { entry } = useEntry({ context });
      return (
        <>
          <input data-fill="NAME" value={entry.name} readOnly />
          <input data-fill="QTH" value={entry.qth} readOnly />
        </>
      );
    }
    const { container, rerender } = render(<Line context={contextOf('SP5ABC', {})} />);
    const [name, qth] = [...container.querySelectorAll('input')];
    qth.focus();
    rerender(<Line context={contextOf('SP5ABC', { NAME: [{ value: 'Jan', sources: ['QRZ'] }], QTH: [{ value: 'Warsaw', sources: ['QRZ'] }] })} />);
    expect([qth.value, qth.selectionStart, qth.selectionEnd]).toEqual(['Warsaw', 0, 6]);
    expect(name.value).toBe('Jan');
    expect(document.activeElement).toBe(qth);
  });
});

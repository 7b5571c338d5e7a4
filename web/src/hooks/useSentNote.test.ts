import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { useSentNote } from './useSentNote';

describe('the note of a command not yet confirmed', () => {
  it('says what the daemon has not confirmed, and a confirmed reply or none clears it', () => {
    const { result } = renderHook(() => useSentNote());
    const told = result.current.told;
    const steps: [Parameters<typeof told>[0], string][] = [
      [{ confirmed: false, message: 'Sent; rotctld did not confirm it.' }, 'Sent; rotctld did not confirm it.'],
      [{ confirmed: true, message: 'ignored' }, ''],
      [{ confirmed: false, message: null }, ''],
      [{ confirmed: false, message: 'again' }, 'again'],
      [null, ''],
    ];
    for (const [reply, note] of steps) {
      act(() => result.current.told(reply));
      expect(result.current.note).toBe(note);
    }
    // the same function on every render, so that what depends on it stays put
    expect(result.current.told).toBe(told);
  });
});

import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { useOperation } from './useOperation';

// An action that waits for the test to settle it.
function deferred() {
  let settle: { ok: () => void; fail: (e: unknown) => void } = { ok: () => {}, fail: () => {} };
  const action = () =>
    new Promise<void>((ok, fail) => {
      settle = { ok, fail };
    });
  return { action, settle: () => settle };
}

describe('useOperation', () => {
  it('is busy under its kind while the action runs, keeps the failure text, clears it on the next start and retries the last action', async () => {
    const { result } = renderHook(() => useOperation<'send' | 'receive'>());
    const first = deferred();
    let done: Promise<boolean> = Promise.resolve(false);
    act(() => {
      done = result.current.perform(first.action, 'send');
    });
    expect(result.current).toMatchObject({ busy: true, working: 'send', error: '' });
    await act(async () => first.settle().fail(new Error('no route to the service')));
    expect(await done).toBe(false);
    expect(result.current).toMatchObject({ busy: false, working: null, error: 'no route to the service' });

    let again: Promise<boolean> = Promise.resolve(false);
    act(() => {
      again = result.current.retry();
    });
    expect(result.current).toMatchObject({ busy: true, working: 'send', error: '' });
    await act(async () => first.settle().ok());
    expect(await again).toBe(true);
    expect(result.current).toMatchObject({ busy: false, error: '' });
  });

  it('retries nothing before a first action', async () => {
    const { result } = renderHook(() => useOperation());
    await act(async () => expect(await result.current.retry()).toBe(false));
    expect(result.current.busy).toBe(false);
  });
});

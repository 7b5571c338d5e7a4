import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { useOperation, type PerformOptions } from './useOperation';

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

  it('runs the step after the action inside the busy span, after a failure too, with the failure already shown', async () => {
    const { result } = renderHook(() => useOperation());
    const first = deferred();
    const after = deferred();
    let started = false;
    let done: Promise<boolean> = Promise.resolve(true);
    act(() => {
      done = result.current.perform(first.action, {
        then: () => {
          started = true;
          return after.action();
        },
      });
    });
    await act(async () => first.settle().fail(new Error('refused')));
    expect(started).toBe(true);
    expect(result.current).toMatchObject({ busy: true, error: 'refused' });
    await act(async () => after.settle().ok());
    expect(await done).toBe(false);
    expect(result.current).toMatchObject({ busy: false, error: 'refused' });
  });

  it('stays busy after a success when asked to, and not after a failure', async () => {
    const { result } = renderHook(() => useOperation());
    await act(async () => void (await result.current.perform(() => Promise.resolve(), { keepBusy: true })));
    expect(result.current.busy).toBe(true);
    await act(async () => void (await result.current.perform(() => Promise.reject(new Error('gone')), { keepBusy: true })));
    expect(result.current).toMatchObject({ busy: false, error: 'gone' });
  });

  it('leaves the busy flag as it is for an idle action, under another action too, and still shows its failure', async () => {
    const { result } = renderHook(() => useOperation<'send' | 'pick'>());
    const send = deferred();
    const pick = deferred();
    let sent: Promise<boolean> = Promise.resolve(false);
    let picked: Promise<boolean> = Promise.resolve(true);
    act(() => {
      sent = result.current.perform(send.action, 'send');
      picked = result.current.perform(pick.action, { kind: 'pick', idle: true, keepError: true });
    });
    expect(result.current).toMatchObject({ busy: true, working: 'send' });
    await act(async () => pick.settle().fail(new Error('no picker')));
    expect(await picked).toBe(false);
    expect(result.current).toMatchObject({ busy: true, working: 'send', error: 'no picker' });
    await act(async () => send.settle().ok());
    expect(await sent).toBe(true);
    expect(result.current).toMatchObject({ busy: false, working: null, error: 'no picker' });
    await act(async () => void (await result.current.perform(() => Promise.resolve(), { idle: true })));
    expect(result.current).toMatchObject({ busy: false, working: null, error: '' });
  });

  it('leaves a shown error in place as the action starts, or hands the failure elsewhere', async () => {
    const { result } = renderHook(() => useOperation());
    const reported: string[] = [];
    const cases: { how: PerformOptions<'busy'>; fails: boolean; error: string; reported: string[] }[] = [
      { how: { keepError: true }, fails: false, error: 'out of range', reported: [] },
      { how: { keepError: true }, fails: true, error: 'no rotor', reported: [] },
      { how: { report: (t) => reported.push(t) }, fails: false, error: 'out of range', reported: [] },
      { how: { report: (t) => reported.push(t) }, fails: true, error: 'out of range', reported: ['no rotor'] },
    ];
    for (const c of cases) {
      reported.length = 0;
      act(() => result.current.setError('out of range'));
      const step = deferred();
      let done: Promise<boolean> = Promise.resolve(false);
      act(() => {
        done = result.current.perform(step.action, c.how);
      });
      expect(result.current).toMatchObject({ busy: true, error: 'out of range' });
      await act(async () => (c.fails ? step.settle().fail(new Error('no rotor')) : step.settle().ok()));
      expect(await done).toBe(!c.fails);
      expect({ busy: result.current.busy, error: result.current.error, reported }).toEqual({ busy: false, error: c.error, reported: c.reported });
    }
  });
});

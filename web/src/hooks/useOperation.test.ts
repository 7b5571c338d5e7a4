import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { useLatestOperation, useOperation, type PerformOptions } from './useOperation';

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

// A read that answers what the test gives it, when the test says.
function asked<T>() {
  let settle: { ok: (v: T) => void; fail: (e: unknown) => void } = { ok: () => {}, fail: () => {} };
  const ask = () =>
    new Promise<T>((ok, fail) => {
      settle = { ok, fail };
    });
  return { ask, settle: () => settle };
}

describe('useLatestOperation', () => {
  it.each([
    { older: 'answers', newer: 'answers', landed: ['second'], error: '' },
    { older: 'fails', newer: 'answers', landed: ['second'], error: '' },
    { older: 'answers', newer: 'fails', landed: [], error: 'no route to the log' },
    { older: 'fails', newer: 'fails', landed: [], error: 'no route to the log' },
  ])('lands only the newest call when the older $older after the newer $newer', async (c) => {
    const { result } = renderHook(() => useLatestOperation<string>());
    const landed: string[] = [];
    const first = asked<string>();
    const second = asked<string>();
    let older: Promise<boolean> = Promise.resolve(true);
    let newer: Promise<boolean> = Promise.resolve(false);
    act(() => {
      older = result.current.load(first.ask, (r) => landed.push(r));
    });
    const firstSettle = first.settle();
    act(() => {
      newer = result.current.load(second.ask, (r) => landed.push(r));
    });
    expect(result.current.busy).toBe(true);
    await act(async () => (c.newer === 'answers' ? second.settle().ok('second') : second.settle().fail(new Error('no route to the log'))));
    expect(await newer).toBe(c.newer === 'answers');
    expect(result.current).toMatchObject({ busy: false, error: c.error });
    await act(async () => (c.older === 'answers' ? firstSettle.ok('first') : firstSettle.fail(new Error('refused'))));
    expect(await older).toBe(false);
    expect({ landed, busy: result.current.busy, error: result.current.error }).toEqual({ landed: c.landed, busy: false, error: c.error });
  });

  it('stays busy while the newest call runs after an older one settled, and shows none of the older one', async () => {
    const { result } = renderHook(() => useLatestOperation<number>());
    const landed: number[] = [];
    const first = asked<number>();
    const second = asked<number>();
    act(() => void result.current.load(first.ask, (n) => landed.push(n)));
    const firstSettle = first.settle();
    act(() => void result.current.load(second.ask, (n) => landed.push(n)));
    await act(async () => firstSettle.fail(new Error('refused')));
    expect({ landed, busy: result.current.busy, error: result.current.error }).toEqual({ landed: [], busy: true, error: '' });
    await act(async () => second.settle().ok(2));
    expect({ landed, busy: result.current.busy }).toEqual({ landed: [2], busy: false });
  });

  it('drops a call without a newer one: its reply and failure land nowhere and the flag goes down, as after the component went away', async () => {
    const { result, unmount } = renderHook(() => useLatestOperation<number>());
    const landed: number[] = [];
    for (const settles of ['ok', 'fail'] as const) {
      const call = asked<number>();
      act(() => void result.current.load(call.ask, (n) => landed.push(n)));
      expect(result.current.busy).toBe(true);
      act(() => result.current.drop());
      expect(result.current.busy).toBe(false);
      await act(async () => (settles === 'ok' ? call.settle().ok(1) : call.settle().fail(new Error('refused'))));
      expect({ landed, busy: result.current.busy, error: result.current.error }).toEqual({ landed: [], busy: false, error: '' });
    }
    const late = asked<number>();
    act(() => void result.current.load(late.ask, (n) => landed.push(n), { idle: true }));
    unmount();
    await act(async () => late.settle().ok(3));
    expect(landed).toEqual([]);
  });

  it('keeps the shown error as the newest call starts when asked to, and clears it only with a reply', async () => {
    const { result } = renderHook(() => useLatestOperation<number>());
    await act(
      async () =>
        void (await result.current.load(
          () => Promise.reject(new Error('offline')),
          () => {},
        )),
    );
    const call = asked<number>();
    act(() => void result.current.load(call.ask, () => result.current.setError(''), { idle: true, keepError: true }));
    expect(result.current).toMatchObject({ busy: false, error: 'offline' });
    await act(async () => call.settle().ok(1));
    expect(result.current.error).toBe('');
  });
});

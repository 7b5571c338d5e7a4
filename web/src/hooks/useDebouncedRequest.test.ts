import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { useDebouncedRequest, type DebouncedRequest } from './useDebouncedRequest';

// A request whose answers the test gives by hand, in any order.
function deferredRequests() {
  const asked: { key: string; answer: (v: string) => void; fail: (e: unknown) => void }[] = [];
  const answers: string[] = [];
  const failures: unknown[] = [];
  const waits: string[] = [];
  const request = (over: Partial<DebouncedRequest<string>> & { key: string }): DebouncedRequest<string> => ({
    active: true,
    wait: 300,
    onWait: () => waits.push(over.key),
    ask: () =>
      new Promise<string>((answer, fail) => {
        asked.push({ key: over.key, answer, fail });
      }),
    onAnswer: (a) => answers.push(a),
    onFailure: (e) => failures.push(e),
    ...over,
  });
  return { asked, answers, failures, waits, request };
}

const flush = () => act(async () => {});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('a debounced request', () => {
  it('asks once the key has rested for the wait, and not while inactive', async () => {
    const r = deferredRequests();
    const { rerender } = renderHook((p: { key: string; active?: boolean }) => useDebouncedRequest(r.request(p)), {
      initialProps: { key: 'S', active: false } as { key: string; active?: boolean },
    });
    act(() => vi.advanceTimersByTime(1000));
    expect(r.asked).toEqual([]);
    rerender({ key: 'S' });
    act(() => vi.advanceTimersByTime(200));
    rerender({ key: 'SP' });
    act(() => vi.advanceTimersByTime(200));
    rerender({ key: 'SP5' });
    act(() => vi.advanceTimersByTime(299));
    expect(r.asked).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(r.asked.map((a) => a.key)).toEqual(['SP5']);
    expect(r.waits).toEqual(['S', 'SP', 'SP5']);
  });

  it('counts the wait from the input that changed the key, and whole when that input is older than the wait', async () => {
    const r = deferredRequests();
    const since = { current: 0 };
    const { rerender } = renderHook((p: { key: string }) => useDebouncedRequest(r.request({ ...p, since })), { initialProps: { key: '' } });
    act(() => vi.advanceTimersByTime(1000));
    // The render came 120 ms after the key was typed.
    since.current = performance.now() - 120;
    rerender({ key: 'SP5' });
    act(() => vi.advanceTimersByTime(179));
    expect(r.asked.map((a) => a.key)).toEqual(['']);
    act(() => vi.advanceTimersByTime(1));
    expect(r.asked.map((a) => a.key)).toEqual(['', 'SP5']);
    // A change that no input made just now (the band, say) waits in full.
    act(() => vi.advanceTimersByTime(1000));
    rerender({ key: 'SP5|40m' });
    act(() => vi.advanceTimersByTime(299));
    expect(r.asked).toHaveLength(2);
    act(() => vi.advanceTimersByTime(1));
    expect(r.asked.map((a) => a.key)).toEqual(['', 'SP5', 'SP5|40m']);
  });

  it('drops an answer whose key has changed since, even when it arrives last', async () => {
    const r = deferredRequests();
    const { rerender } = renderHook((p: { key: string }) => useDebouncedRequest(r.request(p)), { initialProps: { key: 'A' } });
    act(() => vi.advanceTimersByTime(300));
    rerender({ key: 'B' });
    act(() => vi.advanceTimersByTime(300));
    r.asked[1].answer('for B');
    r.asked[0].answer('for A');
    await flush();
    expect(r.answers).toEqual(['for B']);
  });

  it('keeps an answer when only the asking key changed, not the answer key', async () => {
    const r = deferredRequests();
    const { rerender } = renderHook((p: { key: string; answerKey: string }) => useDebouncedRequest(r.request(p)), {
      initialProps: { key: 'SP5ME|20m', answerKey: 'SP5ME' },
    });
    act(() => vi.advanceTimersByTime(300));
    rerender({ key: 'SP5ME|40m', answerKey: 'SP5ME' });
    r.asked[0].answer('history');
    await flush();
    expect(r.answers).toEqual(['history']);
  });

  it('hands on a failure like an answer, and nothing after unmounting', async () => {
    const r = deferredRequests();
    const first = renderHook(() => useDebouncedRequest(r.request({ key: 'A' })));
    act(() => vi.advanceTimersByTime(300));
    r.asked[0].fail(new Error('refused'));
    await flush();
    expect(r.failures).toEqual([new Error('refused')]);
    first.unmount();

    const second = renderHook(() => useDebouncedRequest(r.request({ key: 'B' })));
    act(() => vi.advanceTimersByTime(300));
    second.unmount();
    r.asked[1].answer('late');
    await flush();
    expect(r.answers).toEqual([]);
  });
});

// A request asked once its input has rested: after `wait` ms in which `key`
// stayed the same while `active` held. Its answer (or failure) is handed on
// only while `answerKey` is still what it was when the request went out, so
// a slow answer for an earlier input never overwrites a newer one.
import { useEffect, useRef, type RefObject } from 'react';

import { useLatest } from './latest';

export interface DebouncedRequest<T> {
  active: boolean;
  // A new key starts the wait again.
  key: string;
  // What the answer belongs to; by default the key.
  answerKey?: string;
  wait: number;
  // When the input that changed the key was made (performance.now()): the
  // wait counts from there, not from the render after it, which on a big
  // screen comes tens of ms later. An input older than the wait did not
  // change the key, and the wait counts whole.
  since?: RefObject<number>;
  // Called when the wait starts.
  onWait?: () => void;
  ask: () => Promise<T>;
  // None for an ask that hands its answer on itself.
  onAnswer?: (answer: T) => void;
  onFailure?: (error: unknown) => void;
}

export function useDebouncedRequest<T>(request: DebouncedRequest<T>): void {
  const latest = useLatest(request);
  const current = useLatest(request.answerKey ?? request.key);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const { active, key, wait, since } = request;
  useEffect(() => {
    if (!active) return;
    latest.current.onWait?.();
    const passed = since ? performance.now() - since.current : wait;
    const timer = setTimeout(
      () => {
        const asked = current.current;
        const still = () => mounted.current && current.current === asked;
        latest.current.ask().then(
          (answer) => still() && latest.current.onAnswer?.(answer),
          (error) => still() && latest.current.onFailure?.(error),
        );
      },
      passed >= 0 && passed < wait ? wait - passed : wait,
    );
    return () => clearTimeout(timer);
  }, [active, key, wait, since, latest, current]);
}

// Closing a menu or popover: while it is open, a press outside it and the
// Escape key (wherever the focus is) dismiss it.
import { useEffect, type RefObject } from 'react';

import { useLatest } from './latest';

export type Dismissal = 'outside' | 'escape';

export function useDismiss(
  open: boolean,
  // The element that counts as inside, or a selector that the pressed
  // element or one of its ancestors matches.
  inside: RefObject<HTMLElement | null> | string,
  onDismiss: (how: Dismissal, event: Event) => void,
  { escape = true }: { escape?: boolean } = {},
): void {
  const latest = useLatest({ inside, onDismiss });
  useEffect(() => {
    if (!open) return;
    const press = (e: PointerEvent) => {
      const { inside: within, onDismiss: dismiss } = latest.current;
      const target = e.target as Node;
      const isInside =
        typeof within === 'string'
          ? target instanceof Element && target.closest(within) !== null
          : !within.current || within.current.contains(target);
      if (!isInside) dismiss('outside', e);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === 'Escape') latest.current.onDismiss('escape', e);
    };
    document.addEventListener('pointerdown', press);
    if (escape) document.addEventListener('keydown', key);
    return () => {
      document.removeEventListener('pointerdown', press);
      if (escape) document.removeEventListener('keydown', key);
    };
  }, [open, escape, latest]);
}

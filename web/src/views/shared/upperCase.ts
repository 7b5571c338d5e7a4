// Upper-cases an input in place, keeping the caret where it was.
import type { ChangeEvent } from 'react';

export function upperCaseInput(e: ChangeEvent<HTMLInputElement>): string {
  const input = e.currentTarget;
  const value = input.value;
  const upper = value.toUpperCase();
  if (upper !== value && document.activeElement === input) {
    const start = input.selectionStart ?? upper.length;
    const end = input.selectionEnd ?? upper.length;
    const at = (p: number) => value.slice(0, p).toUpperCase().length;
    // A key typed before the frame has moved the caret on; putting it back
    // would send the following keys into the middle of the call.
    requestAnimationFrame(() => {
      if (input.value === upper) input.setSelectionRange(at(start), at(end));
    });
  }
  return upper;
}

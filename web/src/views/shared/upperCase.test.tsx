import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { upperCaseInput } from './upperCase';

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function Call() {
  const [value, setValue] = useState('');
  return <input aria-label="call" value={value} onChange={(e) => setValue(upperCaseInput(e))} />;
}

// A key as the browser types it: in at the caret, then the caret past it.
function key(input: HTMLInputElement, text: string) {
  for (const ch of text) {
    const start = input.selectionStart ?? input.value.length;
    const end = input.selectionEnd ?? start;
    const value = input.value.slice(0, start) + ch + input.value.slice(end);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(input, value);
    input.setSelectionRange(start + 1, start + 1);
    fireEvent.input(input);
  }
}

// Frames run only when the test says, so keys can land before one.
function heldFrames() {
  const queued: FrameRequestCallback[] = [];
  vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => queued.push(f));
  return () => queued.splice(0).forEach((f) => f(0));
}

describe('upperCaseInput', () => {
  it('keeps every key in the order typed, whenever the frame comes', () => {
    const frame = heldFrames();
    render(<Call />);
    const input = screen.getByLabelText<HTMLInputElement>('call');
    input.focus();
    key(input, 'g2');
    act(frame);
    key(input, 'key');
    act(frame);
    expect(input.value).toBe('G2KEY');
  });

  it('puts the caret back after a letter typed inside the call', () => {
    const frame = heldFrames();
    render(<Call />);
    const input = screen.getByLabelText<HTMLInputElement>('call');
    input.focus();
    key(input, 'SPABC');
    input.setSelectionRange(2, 2);
    key(input, 'x');
    act(frame);
    key(input, '5');
    expect(input.value).toBe('SPX5ABC');
  });
});

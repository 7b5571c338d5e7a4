import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { useDismiss, type Dismissal } from './useDismiss';

function Popover(props: { open: boolean; inside?: string; escape?: boolean; onDismiss: (how: Dismissal) => void }) {
  const box = useRef<HTMLDivElement>(null);
  useDismiss(props.open, props.inside ?? box, (how) => props.onDismiss(how), { escape: props.escape });
  return (
    <div>
      <div className="holder">
        <button type="button">toggle</button>
        <div ref={box}>
          <button type="button">inside</button>
        </div>
      </div>
      <button type="button">outside</button>
    </div>
  );
}

afterEach(cleanup);

describe('dismissing a popover', () => {
  it.each([
    ['a press outside', (b: HTMLElement[]) => fireEvent.pointerDown(b[2]), ['outside']],
    ['a press inside', (b: HTMLElement[]) => fireEvent.pointerDown(b[1]), []],
    ['a press on its toggle, outside the box', (b: HTMLElement[]) => fireEvent.pointerDown(b[0]), ['outside']],
    ['Escape anywhere', () => fireEvent.keyDown(document.body, { key: 'Escape' }), ['escape']],
    ['another key', () => fireEvent.keyDown(document.body, { key: 'Enter' }), []],
  ])('%s', (_name, act, expected) => {
    const onDismiss = vi.fn();
    render(<Popover open onDismiss={onDismiss} />);
    act(screen.getAllByRole('button'));
    expect(onDismiss.mock.calls.map((c) => c[0])).toEqual(expected);
  });

  it('listens only while open', () => {
    const onDismiss = vi.fn();
    const { rerender } = render(<Popover open={false} onDismiss={onDismiss} />);
    fireEvent.pointerDown(screen.getByText('outside'));
    fireEvent.keyDown(document.body, { key: 'Escape' });
    rerender(<Popover open onDismiss={onDismiss} />);
    rerender(<Popover open={false} onDismiss={onDismiss} />);
    fireEvent.pointerDown(screen.getByText('outside'));
    expect(onDismiss).not.toHaveBeenCalled();
  });

  it('takes a selector for what counts as inside, and may leave Escape to the popover', () => {
    const onDismiss = vi.fn();
    render(<Popover open inside=".holder" escape={false} onDismiss={onDismiss} />);
    fireEvent.pointerDown(screen.getByText('toggle'));
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onDismiss).not.toHaveBeenCalled();
    fireEvent.pointerDown(screen.getByText('outside'));
    expect(onDismiss.mock.calls).toEqual([['outside']]);
  });
});

import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { reloadLanguageForTest } from '../i18n';
import { PageMessage } from './PageMessage';

beforeEach(() => {
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
});
afterEach(cleanup);

describe('PageMessage', () => {
  it('announces an error as an alert and a success as a status, each closed by its own named button', () => {
    const cases = [
      { tone: 'error', role: 'alert', close: 'Close error message' },
      { tone: 'success', role: 'status', close: 'Close message' },
    ] as const;
    for (const { tone, role, close } of cases) {
      const onClose = vi.fn();
      const { unmount } = render(
        <PageMessage tone={tone} onClose={onClose} action={<button type="button">Retry</button>}>
          <span>Text</span>
        </PageMessage>,
      );
      const message = screen.getByRole(role);
      expect(message.textContent).toBe('TextRetry×');
      fireEvent.click(screen.getByRole('button', { name: close }));
      expect(onClose).toHaveBeenCalledTimes(1);
      unmount();
    }
  });

  it('has no close button when the message cannot be dismissed', () => {
    render(<PageMessage tone="error">Text</PageMessage>);
    expect(screen.getByRole('alert').querySelectorAll('button')).toHaveLength(0);
  });
});

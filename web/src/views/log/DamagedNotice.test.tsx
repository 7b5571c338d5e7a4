import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import type { Run } from '../../bridge';
import type { RowsReply } from '../../bridge/log';
import { DamagedNotice } from './DamagedNotice';
import { shellWrapper } from '../../hooks/shell';

afterEach(cleanup);

const damaged: NonNullable<RowsReply['damaged']> = [
  { id: 'c0ffee00-0000-4000-8000-000000000001', call: 'OK1XYZ', start_utc: '2024-05-01T10:00:00Z' },
  { id: 'c0ffee00-0000-4000-8000-000000000002', call: null, start_utc: null },
];

describe('DamagedNotice', () => {
  it('names each damaged contact and rebuilds the log on request', async () => {
    const run = vi.fn(() => Promise.resolve({}));
    const onRebuilt = vi.fn();
    render(<DamagedNotice damaged={damaged} onRebuilt={onRebuilt} />, { wrapper: shellWrapper(run as unknown as Run) });
    const notice = screen.getByRole('alert');
    expect(notice.textContent).toContain("The logbook's store is damaged");
    // Named by call and start where its events tell them, else by its id.
    expect(notice.textContent).toContain('OK1XYZ (2024-05-01 10:00Z), c0ffee00-0000-4000-8000-000000000002');

    fireEvent.click(screen.getByRole('button', { name: 'Rebuild the log' }));
    await waitFor(() => expect(onRebuilt).toHaveBeenCalledTimes(1));
    expect(run).toHaveBeenCalledWith({ command: 'rebuild_log' }, false);
  });

  it('keeps the notice and says why when the events do not verify', async () => {
    const run = vi.fn(() => Promise.reject(new Error('Podpisane zdarzenia dziennika nie przechodzą weryfikacji')));
    const onRebuilt = vi.fn();
    render(<DamagedNotice damaged={damaged} onRebuilt={onRebuilt} />, { wrapper: shellWrapper(run as unknown as Run) });
    fireEvent.click(screen.getByRole('button', { name: 'Rebuild the log' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain('nie przechodzą weryfikacji'));
    expect(onRebuilt).not.toHaveBeenCalled();
    expect((screen.getByRole('button', { name: 'Rebuild the log' }) as HTMLButtonElement).disabled).toBe(false);
  });
});

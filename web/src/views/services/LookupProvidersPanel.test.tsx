import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Snapshot } from '../../bridge/snapshot';
import { onLookupAnswersForgotten } from '../../bridge/work';
import { reloadLanguageForTest } from '../../i18n';
import { LookupProvidersPanel } from './LookupProvidersPanel';
import { shellWrapper } from '../../hooks/shell';

beforeEach(() => {
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
});
afterEach(() => {
  cleanup();
  localStorage.clear();
  reloadLanguageForTest();
});

const snapshot = (lookups: { provider: string; username: string }[]) => ({ lookups }) as unknown as Snapshot;

function setUp(lookups: { provider: string; username: string }[], run = vi.fn().mockResolvedValue(null)) {
  const view = render(<LookupProvidersPanel data={snapshot(lookups)} busy={false} />, { wrapper: shellWrapper(run) });
  return { run, rerender: (next: typeof lookups) => view.rerender(<LookupProvidersPanel data={snapshot(next)} busy={false} />) };
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('callsign directories in the settings', () => {
  it('connects a free directory with the password checked, then empties the password field', async () => {
    const { run } = setUp([]);
    expect(screen.getByText('No service connected — callsigns are not sent anywhere.')).toBeTruthy();
    fireEvent.click(button('Connect HamQTH'));
    expect(document.activeElement).toBe(field('User name'));
    expect(screen.getByText(/Free account\./)).toBeTruthy();
    const submit = () => screen.getAllByRole('button', { name: 'Connect' }).find((b) => b.getAttribute('type') === 'submit')!;
    fireEvent.change(field('User name'), { target: { value: '  sp5abc ' } });
    expect((submit() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field('Password'), { target: { value: ' p;a&ss ' } });
    expect((submit() as HTMLButtonElement).disabled).toBe(false);
    await act(async () => fireEvent.click(submit()));
    expect(run).toHaveBeenCalledWith({ command: 'set_lookup', provider: 'ham_qth', username: 'sp5abc', password: ' p;a&ss ', verify: true });
    expect(screen.getByRole('status').textContent).toBe('Connected to HamQTH.');
    expect(screen.queryByLabelText('Password')).toBeNull();
  });

  it('a refused password leaves the directory unconnected, says why and empties the field', async () => {
    const run = vi.fn().mockRejectedValue(new Error('qrz.com: Username/password incorrect'));
    setUp([], run);
    fireEvent.click(button('Connect QRZ.com'));
    fireEvent.change(field('User name'), { target: { value: 'sp5abc' } });
    fireEvent.change(field('Password'), { target: { value: 'wrong' } });
    await act(async () => fireEvent.submit(field('Password').form!));
    expect(screen.getByRole('alert').textContent).toBe('Could not connect to QRZ.com: qrz.com: Username/password incorrect');
    expect(field('Password').value).toBe('');
    expect(field('User name').value).toBe('sp5abc');
  });

  it('orders two connected directories and disconnecting one closes its open form', async () => {
    const { run } = setUp([
      { provider: 'qrz', username: 'SP5ABC' },
      { provider: 'ham_qth', username: 'sp5abc' },
    ]);
    expect(screen.getByText(/queried in parallel/)).toBeTruthy();
    expect(button('Ask earlier: QRZ.com').disabled).toBe(true);
    expect(button('Ask later: HamQTH').disabled).toBe(true);
    fireEvent.click(button('Ask later: QRZ.com'));
    expect(run).toHaveBeenLastCalledWith({ command: 'move_lookup', provider: 'qrz', earlier: false });

    fireEvent.click(screen.getAllByRole('button', { name: 'Change password' })[1]);
    expect(field('User name').value).toBe('sp5abc');
    expect(document.activeElement).toBe(field('Password'));
    await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Disconnect' })[1]));
    expect(run).toHaveBeenLastCalledWith({ command: 'clear_lookup', provider: 'ham_qth' });
    expect(screen.queryByLabelText('Password')).toBeNull();
    expect(screen.getByRole('status').textContent).toBe('Disconnected HamQTH.');
  });

  it('deletes the remembered answers and has the page ask the directories again', async () => {
    const { run } = setUp([{ provider: 'qrz', username: 'SP5ABC' }]);
    let asked = 0;
    const stop = onLookupAnswersForgotten(() => asked++);
    await act(async () => fireEvent.click(button('Delete remembered answers')));
    stop();
    expect(run).toHaveBeenLastCalledWith({ command: 'clear_lookup_answers' });
    expect(asked).toBe(1);
    expect(screen.getByRole('status').textContent).toBe('Remembered answers deleted. The next lookup asks the directory.');
  });

  it('shows an unknown directory id as written, and only known free ones to connect', () => {
    setUp([{ provider: 'callbook_x', username: 'me' }]);
    expect(screen.getByText('callbook_x')).toBeTruthy();
    expect(button('Connect QRZ.com')).toBeTruthy();
    expect(button('Connect HamQTH')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /Ask earlier/ })).toBeNull();
  });
});

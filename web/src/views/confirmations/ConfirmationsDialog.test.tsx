import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { desktopRequest, resetBridgeForTest, type Run } from '../../bridge';
import { byRequestKind, installFakeShell, requestsSent, type FakeShell, type Handler } from '../../test-host';
import { inPolish, viewOf } from '../shared/fixtures';
import { ConfirmationsDialog, type ConfirmationsDialogProps } from './ConfirmationsDialog';

inPolish();
vi.setConfig({ testTimeout: 60_000 });

let shell: FakeShell;
let kinds: Record<string, Handler>;
const run: Run = vi.fn((request) => desktopRequest(request)) as unknown as Run;

beforeEach(() => {
  resetBridgeForTest();
  kinds = {
    review: () => ({ answer: null, count: 0, at: 0 }),
    qrz_accounts: () => ['SP5ME'],
    qrz_waiting: () => ({ waiting: 7 }),
  };
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    desktop_request: byRequestKind(() => kinds),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.clearAllMocks();
});

const rows = [viewOf('a'), viewOf('b', {}, { call: 'OK1XY', station_callsign: 'SP5ME/P' })];
const open = (over: Partial<ConfirmationsDialogProps> = {}) =>
  render(<ConfirmationsDialog rows={[]} run={run} busy={false} listener={false} onSettings={() => {}} onClose={() => {}} {...over} />);

describe('the dialog', () => {
  it('heads the ticked rows and opens at the by-hand tab', () => {
    open({ rows, scope: { selection: { ids: ['a', 'b'] }, count: 2 } });
    expect(screen.getByRole('heading', { level: 2 }).textContent).toBe('Potwierdź łączności');
    expect(document.querySelector('.confirmation-scope summary')?.textContent).toBe('Wybrane QSO: 2 · DL1AB, OK1XY');
    expect(screen.getByRole('tab', { selected: true }).textContent).toBe('Ręcznie');
  });

  it('heads a filter with its count and stores the service tab chosen', () => {
    open({ scope: { selection: { filter: { query: 'x' } as never }, count: 1234 } });
    expect(document.querySelector('.confirmation-scope')?.textContent).toBe('Wybrane QSO: 1234 — wszystkie w filtrze');
    fireEvent.click(screen.getByRole('tab', { name: 'QRZ.com' }));
    expect(localStorage.getItem('korvale.confirmationsTab')).toBe('qrz');
  });
});

describe('marking by hand', () => {
  it('counts by a dry run, adds the stored route only with a card, and marks through the runner', async () => {
    localStorage.setItem('korvale.cardVia', 'direct');
    kinds.mark_confirmation = (r) => (r.dry_run ? { changed: 2, unchanged: 1, dry_run: true } : { changed: 2, unchanged: 1, dry_run: false });
    open({ rows, scope: { selection: { ids: ['a', 'b'] }, count: 2 } });
    const mark = () => screen.getByRole('button', { name: /^Oznacz/ });
    expect((mark() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByLabelText('LoTW — potwierdzone'));
    await waitFor(() => expect((mark() as HTMLButtonElement).disabled).toBe(false));
    expect(mark().textContent).toBe('Oznacz 2 łączności');
    expect(requestsSent(shell, 'mark_confirmation').at(-1)).not.toHaveProperty('via');
    fireEvent.click(screen.getByLabelText('Karta QSL otrzymana'));
    await waitFor(() => expect(requestsSent(shell, 'mark_confirmation').at(-1)).toMatchObject({ via: 'direct', dry_run: true }));
    fireEvent.click(screen.getByLabelText('Biuro'));
    await waitFor(() => expect(requestsSent(shell, 'mark_confirmation').at(-1)).toMatchObject({ via: 'bureau' }));
    await waitFor(() => expect((mark() as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(mark());
    await screen.findByText('Oznaczono „Karta QSL otrzymana”, „LoTW — potwierdzone” · przez biuro: 2 łączności.');
    expect(vi.mocked(run).mock.calls[0]![0]).toEqual({
      command: 'mark_confirmation',
      selection: { ids: ['a', 'b'] },
      channels: ['card_received', 'lotw'],
      date: expect.stringMatching(/^\d{4}-\d\d-\d\d$/),
      via: 'bureau',
    });
    expect(localStorage.getItem('korvale.cardVia')).toBe('bureau');
  });

  it('shows a refused dry run and keeps the mark button off', async () => {
    kinds.mark_confirmation = () => {
      throw 'Nieczytelna data.';
    };
    open({ scope: { selection: { ids: ['a'] }, count: 1 } });
    fireEvent.click(screen.getByLabelText('eQSL — potwierdzone'));
    expect((await screen.findByRole('alert')).textContent).toBe('Nieczytelna data.');
    expect((screen.getByRole('button', { name: /^Oznacz/ }) as HTMLButtonElement).disabled).toBe(true);
  });
});

const REPORT = {
  remote: 10,
  confirmed: 4,
  newly_confirmed: 2,
  expected: 10,
  unreadable: 0,
  not_in_qrz: ['n1', 'n2'],
  not_in_log: [{ call: 'W1AW', start_utc: '2026-10-04T18:05:30Z', band: '20M', mode: 'CW' }],
  not_in_log_count: 1,
  near: [],
  near_only: 0,
  close: [],
  close_count: 0,
  ambiguous_list: [
    { call: 'DL1AB', band: '20m', start_utc: '2026-10-04T18:05:30Z', mode: 'CW', here: 3, there: 1, ids: ['d1', 'd2', 'd3'] },
    { call: 'OK1XY', band: '40m', start_utc: '2026-10-04T19:00:00Z', mode: 'SSB', here: 2, there: 2, ids: ['o1', 'o2'] },
  ],
  same_day: [],
  same_day_count: 0,
  missing_closest: [],
  unreadable_list: [],
};

describe('QRZ logbook tab', () => {
  it('names the own callsigns without a key and acts on none of them', async () => {
    open({ rows, scope: { selection: { ids: ['a', 'b'] }, count: 2 }, start: 'qrz' });
    const card = await screen.findByRole('region', { name: 'QRZ.com' });
    await within(card).findByText('SP5ME/P');
    expect(card.querySelector('.service-account span')?.textContent).toBe('Brak klucza QRZ Logbook dla SP5ME/P.');
    for (const name of [/^Wyślij zaznaczone/, /^Pobierz potwierdzenia/]) expect((within(card).getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true);
    expect(requestsSent(shell, 'qrz_waiting').at(-1)).toMatchObject({ selection: { ids: ['a', 'b'] } });
  });

  it('compares before sending what QRZ lacks, then offers the clean-ups', async () => {
    kinds.qrz_compare = () => REPORT;
    kinds.qrz_send_missing = () => [
      { status: 'waiting', call: 'A' },
      { status: 'error', call: 'B', error: 'duplicate' },
    ];
    kinds.qrz_trash_spares = () => ({ trashed: 2 });
    kinds.qrz_import_missing = () => ({ added: 1 });
    open({ start: 'qrz' });
    const send = await screen.findByRole('button', { name: 'Wyślij nowe (7)' });
    await waitFor(() => expect((send as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(send);
    await screen.findByText('w QRZ, czeka na potwierdzenie: 1 · nie udało się: 1 — B: duplicate');
    expect(requestsSent(shell, 'qrz_send_missing')).toEqual([{ command: 'qrz_send_missing', ids: ['n1', 'n2'] }]);
    expect(screen.getByRole('button', { name: 'Wyślij nowe (0)' })).toBeTruthy();
    expect(document.querySelector('.service-card p:not(.service-account)')?.textContent).toBe('W QRZ: 10 · Potwierdzone: 4 (nowych: 2)');
    expect(document.querySelector('.service-reviews summary')?.textContent).toBe('Do sprawdzenia (3)');

    fireEvent.click(screen.getByRole('button', { name: 'Przenieś nowsze kopie do kosza (2)' }));
    await screen.findByText('Przeniesiono do kosza: 2 łączności.');
    expect(requestsSent(shell, 'qrz_trash_spares')).toEqual([{ command: 'qrz_trash_spares', groups: [['d1', 'd2', 'd3']] }]);
    expect(screen.queryByText(/^DL1AB · 20m/)).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Dodaj do dziennika (1)' }));
    await screen.findByText('Dodano do dziennika: 1 łączność.');
    expect(requestsSent(shell, 'qrz_import_missing')).toEqual([{ command: 'qrz_import_missing', activity: null }]);
    expect(screen.queryByRole('region', { name: 'Tylko w QRZ' })).toBeNull();
  });
});

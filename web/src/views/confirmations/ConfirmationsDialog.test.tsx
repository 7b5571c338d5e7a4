import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { desktopRequest, resetBridgeForTest, type Run } from '../../bridge';
import { byRequestKind, installFakeShell, requestsSent, type FakeShell, type Handler } from '../../test-host';
import { inPolish, viewOf } from '../shared/fixtures';
import { ConfirmationsDialog, type ConfirmationsDialogProps } from './ConfirmationsDialog';
import { shellWrapper } from '../../hooks/shell';

inPolish();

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
  render(<ConfirmationsDialog rows={[]} busy={false} listener={false} onSettings={() => {}} onClose={() => {}} {...over} />, {
    wrapper: shellWrapper(run),
  });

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
    for (const name of [/^Wyślij zaznaczone/, /^Pobierz potwierdzenia/])
      expect((within(card).getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true);
    expect(requestsSent(shell, 'qrz_waiting').at(-1)).toMatchObject({ selection: { ids: ['a', 'b'] } });
  });

  it('says what waits without a key, and what a key of another callsign leaves behind', async () => {
    kinds.qrz_accounts = () => [];
    kinds.qrz_waiting = () => ({ waiting: 0, other_station: 12 });
    const view = open({ start: 'qrz' });
    await screen.findByText('Czeka na wysłanie: 12 łączności, ale bez klucza QRZ Logbook nic nie zostanie wysłane. Dodaj klucz w Ustawieniach.');
    expect((screen.getByRole('button', { name: 'Wyślij nowe (0)' }) as HTMLButtonElement).disabled).toBe(true);
    view.unmount();
    kinds.qrz_accounts = () => ['SP5ME'];
    kinds.qrz_waiting = () => ({ waiting: 7, other_station: 1 });
    open({ start: 'qrz' });
    await screen.findByText('Bez klucza QRZ Logbook dla swojego znaku nadawanego nie zostanie wysłane: 1 łączność.');
    expect(screen.getByRole('button', { name: 'Wyślij nowe (7)' })).toBeTruthy();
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

  // Two spare groups (3 + 2 here, 1 in QRZ each) beside one QRZ has twice.
  const TWO_GROUPS = [
    REPORT.ambiguous_list[0]!,
    { call: 'G4AAA', band: '40m', start_utc: '2026-10-05T07:10:00Z', mode: 'SSB', here: 2, there: 1, ids: ['g1', 'g2'] },
    REPORT.ambiguous_list[1]!,
  ];
  it.each([
    { answer: 'every copy moved', moved: 3, line: 'Przeniesiono do kosza: 3 łączności.', left: ['OK1XY'] },
    { answer: 'nothing moved', moved: 0, line: 'Przeniesiono do kosza: 0 łączności.', left: ['DL1AB', 'G4AAA', 'OK1XY'] },
  ])('sends each spare group as its own group, and lists the duplicates left when $answer', async (c) => {
    const { moved, line, left } = c;
    kinds.qrz_compare = () => ({ ...REPORT, ambiguous_list: TWO_GROUPS });
    kinds.qrz_trash_spares = () => ({ trashed: moved });
    open({ start: 'qrz' });
    const fetch = await screen.findByRole('button', { name: 'Pobierz potwierdzenia' });
    await waitFor(() => expect((fetch as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(fetch);
    fireEvent.click(await screen.findByRole('button', { name: 'Przenieś nowsze kopie do kosza (3)' }));
    await screen.findByText(line);
    expect(requestsSent(shell, 'qrz_trash_spares')).toEqual([
      {
        command: 'qrz_trash_spares',
        groups: [
          ['d1', 'd2', 'd3'],
          ['g1', 'g2'],
        ],
      },
    ]);
    const duplicates = screen.getByRole('region', { name: /^Duplikaty/ });
    expect(
      within(duplicates)
        .getAllByRole('listitem')
        .map((li) => li.textContent!.split(' ')[0]),
    ).toEqual(left);
    expect(
      within(duplicates)
        .queryAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(moved ? [] : ['Przenieś nowsze kopie do kosza (3)']);
  });
});

const SENDING = {
  tqsl: '/usr/bin/tqsl',
  chosen: '',
  locations: [
    { name: 'Dom', call: 'SP5ME' },
    { name: 'Park & Co', call: 'SP5ME/P' },
  ],
  calls: [
    { call: 'SP5ME', waiting: 5, location: 'Dom' },
    { call: 'SP5ME/P', waiting: 2, location: null },
  ],
};

describe('LoTW tab', () => {
  beforeEach(() => {
    kinds.lotw_accounts = () => [{ user: 'SP5ME', since: '2026-09-01' }];
    kinds.lotw_sending = () => SENDING;
  });

  it('sends only the callsigns with a TQSL location and says what TQSL did', async () => {
    kinds.lotw_send = () => [{ call: 'SP5ME', location: 'Dom', sent: 5, skipped: true, error: null }];
    open({ start: 'lotw' });
    const send = await screen.findByRole('button', { name: 'Wyślij nowe (5)' });
    const places = screen.getAllByRole('combobox', { name: /Lokalizacja w TQSL/ });
    expect(places).toHaveLength(2);
    // What no location takes is said, not only left off the count.
    expect(screen.getByText('Bez wybranej lokalizacji w TQSL nie zostanie wysłane: 2 łączności.')).toBeTruthy();
    fireEvent.change(places[1]!, { target: { value: 'Park & Co' } });
    expect(send.textContent).toBe('Wyślij nowe (7)');
    expect(screen.queryByText(/Bez wybranej lokalizacji/)).toBeNull();
    fireEvent.change(places[0]!, { target: { value: '' } });
    expect(send.textContent).toBe('Wyślij nowe (2)');
    fireEvent.click(send);
    await screen.findByText('SP5ME: wysłano 5, część LoTW już miał');
    expect(vi.mocked(run).mock.calls[0]![0]).toEqual({ command: 'lotw_send', locations: { 'SP5ME/P': 'Park & Co' } });
  });

  it('without TQSL keeps sending off and says where to choose it', async () => {
    kinds.lotw_sending = () => ({ ...SENDING, tqsl: null });
    open({ start: 'lotw' });
    await screen.findByText(/Nie znaleziono go na tym komputerze/);
    expect(screen.getByText('Czeka na wysłanie: 7 łączności.')).toBeTruthy();
    expect(screen.queryByRole('combobox')).toBeNull();
    expect((screen.getByRole('button', { name: 'Wyślij nowe (5)' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('without an account and with no TQSL location yet says what waits and how it can go', async () => {
    kinds.lotw_accounts = () => [];
    kinds.lotw_sending = () => ({ ...SENDING, locations: [], calls: SENDING.calls.map((c) => ({ ...c, location: null })) });
    open({ start: 'lotw' });
    await screen.findByText('Czeka na wysłanie: 7 łączności.');
    expect(screen.getByText(/^TQSL nie ma jeszcze lokalizacji stacji/)).toBeTruthy();
    expect(screen.getByText('Nie ma jeszcze konta LoTW na tym komputerze.')).toBeTruthy();
    // A choice with nothing to choose is not offered.
    expect(screen.queryByRole('combobox')).toBeNull();
    expect((screen.getByRole('button', { name: 'Wyślij nowe (0)' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('downloads from the start on request and folds the lists to check', async () => {
    kinds.lotw_receive = () => ({
      confirmations: 4,
      confirmed: 2,
      already: 1,
      unreadable: ['rekord 3'],
      unpaired: [{ station: 'SP5ME', call: 'W1AW', start_utc: '2026-10-04T18:05:30Z', band: '20M', mode: 'CW' }],
      loose: [],
      ambiguous: [],
    });
    open({ start: 'lotw' });
    fireEvent.click(await screen.findByRole('button', { name: 'od początku' }));
    await screen.findByText('Do sprawdzenia (2)');
    expect(vi.mocked(run).mock.calls[0]![0]).toEqual({ command: 'lotw_receive', everything: true });
    expect(document.querySelector('.service-card p:not(.service-account):not(.hint)')?.textContent).toBe('Nowe potwierdzenia: 2 · już były: 1');
    expect(screen.getByRole('region', { name: 'Bez pary w dzienniku' }).textContent).toContain('SP5ME ↔ W1AW · 2026-10-04 18:05 UTC · 20m CW');
  });

  it('shows a failed load as the tab error', async () => {
    kinds.lotw_sending = () => {
      throw 'Nie można odczytać ustawień.';
    };
    open({ start: 'lotw' });
    expect((await screen.findByRole('alert')).textContent).toBe('Nie można odczytać ustawień.');
  });
});

describe('eQSL tab', () => {
  beforeEach(() => {
    kinds.eqsl_accounts = () => [{ user: 'SP5ME', nickname: 'Dom' }];
    kinds.eqsl_waiting = () => ({ waiting: 9, other_station: 1 });
  });

  it('counts what the send would take of the scope, says why the rest stays, and lists what eQSL refused', async () => {
    kinds.eqsl_waiting = (r) => (r.selection ? { waiting: 1, other_station: 1 } : { waiting: 9, other_station: 1 });
    kinds.eqsl_send = () => ({ added: 1, duplicates: 2, other_station: 0, rejected: [{ id: 'b', call: 'OK1XY', reason: 'Bad date' }] });
    open({ rows, scope: { selection: { ids: ['a', 'b'] }, count: 2 }, start: 'eqsl' });
    await screen.findByText('Konto eQSL: SP5ME · QTH Dom');
    expect(requestsSent(shell, 'eqsl_waiting').at(-1)).toMatchObject({ selection: { ids: ['a', 'b'] } });
    await screen.findByText('Bez konta eQSL dla swojego znaku nadawanego nie zostanie wysłane: 1 łączność.');
    fireEvent.click(await screen.findByRole('button', { name: 'Wyślij zaznaczone (1)' }));
    await screen.findByText('Do sprawdzenia (1)');
    expect(vi.mocked(run).mock.calls[0]![0]).toEqual({ command: 'eqsl_send', selection: { ids: ['a', 'b'] } });
    expect(document.querySelector('.service-card p:not([class])')?.textContent).toBe('Wysłano: 1 · eQSL już miał: 2');
    expect(screen.getByRole('region', { name: 'Odrzucone przez eQSL' }).textContent).toContain('OK1XY — Bad date');
  });

  it('without an account offers neither action, says why nothing is sent and shows the stored download', async () => {
    kinds.eqsl_accounts = () => [];
    kinds.eqsl_waiting = () => ({ waiting: 0, other_station: 9 });
    kinds.review = () => ({
      answer: { cards: 1, unpaired: [{ card_call: 'W1AW', start_utc: '2026-10-04T18:05:30Z', band: '20M', mode: 'CW' }] },
      count: 1,
      at: Date.UTC(2026, 9, 4, 18, 5) / 1000,
    });
    open({ start: 'eqsl' });
    await screen.findByText('Nie ma jeszcze konta eQSL na tym komputerze.');
    await screen.findByText('Czeka na wysłanie: 9 łączności, ale bez konta eQSL nic nie zostanie wysłane. Dodaj konto w Ustawieniach.');
    for (const name of ['Wyślij nowe (0)', 'Pobierz potwierdzenia'])
      expect((screen.getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true);
    await screen.findByText('Z ostatniego pobrania, 2026-10-04 18:05 UTC.');
    expect(document.querySelector('.service-reviews summary')?.textContent).toBe('Do sprawdzenia (1)');
  });
});

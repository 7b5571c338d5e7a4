import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { desktopRequest, resetBridgeForTest, type Run } from '../../bridge';
import { byRequestKind, fixture, installFakeShell, requestsSent, type FakeShell, type Handler } from '../../test-host';
import type { QslPreview } from '../../generated/records';
import { inPolish, viewOf } from '../shared/fixtures';
import { ConfirmationsDialog, type ConfirmationsDialogProps } from './ConfirmationsDialog';
import { shellWrapper } from '../../hooks/shell';

inPolish();

let shell: FakeShell;
let kinds: Record<string, Handler>;
let commands: Record<string, Handler>;
const run: Run = vi.fn((request) => desktopRequest(request)) as unknown as Run;

beforeEach(() => {
  resetBridgeForTest();
  kinds = { review: () => ({ answer: null, count: 0, at: 0 }), lotw_accounts: () => [], lotw_sending: () => null };
  commands = {};
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    desktop_request: byRequestKind(() => kinds),
    save_qsl: (a) => commands.save_qsl!(a),
    save_qsl_folder: (a) => commands.save_qsl_folder!(a),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.clearAllMocks();
});

const dl = viewOf('a');
const dl2 = viewOf('b', {}, { start_utc: '2026-03-02T11:00:00Z' });
const ok = viewOf('c', {}, { call: 'OK1XY', band: '40m', mode: 'SSB' });
const open = (over: Partial<ConfirmationsDialogProps> = {}) => {
  render(<ConfirmationsDialog rows={[]} busy={false} listener={false} onSettings={() => {}} onClose={() => {}} {...over} />, {
    wrapper: shellWrapper(run),
  });
  fireEvent.click(screen.getByRole('tab', { name: 'Plik QSL' }));
};
const ticked = (...rows: ReturnType<typeof viewOf>[]) => ({ rows, scope: { selection: { ids: rows.map((r) => r.id) }, count: rows.length } });
const sent = (command: string) => shell.calls.filter((c) => c.command === command).map((c) => c.args);
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

function pickFile(text: string, size?: number) {
  const file = new File([text], 'od-DL1AB.qsl', { type: 'application/json' });
  if (size !== undefined) Object.defineProperty(file, 'size', { value: size });
  fireEvent.change(screen.getByLabelText('Plik QSL od korespondenta'), { target: { files: [file] } });
}

describe('sending a file', () => {
  it('saves one file for one station and a folder of files for several, and says what was saved', async () => {
    commands.save_qsl = () => '/home/op/SP5ME-DL1AB.qsl';
    open(ticked(dl, dl2));
    expect(screen.getByRole('region', { name: 'Wyślij plik korespondentowi' })).toBeTruthy();
    fireEvent.click(button('Zapisz plik QSL…'));
    await screen.findByText('Zapisano /home/op/SP5ME-DL1AB.qsl. Przekaż plik korespondentowi.');
    expect(sent('save_qsl')).toEqual([{ ids: ['a', 'b'], logbook: 'main' }]);
    cleanup();

    commands.save_qsl_folder = () => ({ files: ['/q/DL1AB.qsl', '/q/OK1XY.qsl'] });
    open(ticked(dl, ok));
    fireEvent.click(button('Zapisz pliki QSL… (2 korespondentów)'));
    await screen.findByText('Zapisano 2 pliki. Przekaż każdy plik jego korespondentowi.');
    expect(sent('save_qsl_folder')).toEqual([{ ids: ['a', 'c'], logbook: 'main' }]);
  });

  it('runs one file action at a time, with the tabs held, and shows a failure as the dialog error', async () => {
    let fail: (reason: string) => void = () => {};
    commands.save_qsl = () => new Promise((_, reject) => (fail = reject));
    open(ticked(dl));
    fireEvent.click(button('Zapisz plik QSL…'));
    await screen.findByText('Przetwarzanie pliku…');
    expect(button('Zapisz plik QSL…').disabled).toBe(true);
    expect(screen.getAllByRole('tab').every((t) => (t as HTMLButtonElement).disabled)).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Wczytaj plik QSL…' }));
    pickFile('{}');
    fail('Nie można zapisać pliku. Wybierz nową nazwę i katalog z prawem zapisu.');
    expect((await screen.findByRole('alert')).textContent).toBe('Nie można zapisać pliku. Wybierz nową nazwę i katalog z prawem zapisu.');
    expect(sent('save_qsl')).toHaveLength(1);
    expect(requestsSent(shell, 'preview_qsl')).toEqual([]);
    // A cancelled dialog reports nothing; a new tab clears the error.
    commands.save_qsl = () => null;
    fireEvent.click(button('Zapisz plik QSL…'));
    // The error goes as the action starts and the progress line when it ends.
    await waitFor(() => {
      expect(screen.queryByRole('alert')).toBeNull();
      expect(screen.queryByRole('status')).toBeNull();
    });
    expect(sent('save_qsl')).toHaveLength(2);
  });

  it('a filter shows only why it cannot, and a dialog without contacts says how to choose them', () => {
    open({ scope: { selection: { filter: { query: '' } as never }, count: 900 } });
    const panel = screen.getByRole('tabpanel');
    expect(panel.textContent).toBe('Plik QSL działa na łącznościach zaznaczonych na stronie, najwyżej 250 naraz — nie na całym filtrze.');
    cleanup();
    open();
    expect(screen.getByText(/^Żeby zapisać plik QSL dla korespondenta/)).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Wyślij plik korespondentowi' })).toBeNull();
    expect(screen.getByRole('region', { name: 'Otrzymany plik' })).toBeTruthy();
  });
});

const claim = (start_utc: string) => ({ issuer_callsign: 'DL1AB', counterparty_callsign: 'SP5ME', start_utc, band: '20m', mode: 'CW' });
const PREVIEW = fixture<QslPreview>({
  callsigns: ['DL1AB'],
  known: false,
  identity: 'ed25519:AbCd',
  entries: [
    { digest: 'e1', claim: claim('2026-03-01T10:20:30Z'), candidates: [dl] },
    { digest: 'e2', claim: claim('2026-03-01T10:21:00Z'), candidates: [dl] },
    { digest: 'e3', claim: claim('2026-03-02T11:00:00Z'), candidates: [dl2, ok] },
    { digest: 'e4', claim: claim('2026-03-09T09:00:00Z'), candidates: [] },
  ],
});

describe('receiving a file', () => {
  it('refuses a file over 2 MiB before reading it', async () => {
    open();
    pickFile('{}', 2 * 1024 * 1024 + 1);
    expect((await screen.findByRole('alert')).textContent).toBe('Plik potwierdzeń przekracza 2 MiB.');
    expect(requestsSent(shell, 'preview_qsl')).toEqual([]);
  });

  it('previews, waits for the sender to be recognised and for single choices, accepts, and offers the replies', async () => {
    kinds.preview_qsl = () => PREVIEW;
    kinds.accept_qsl = () => ['a', 'c'];
    open(ticked(dl));
    pickFile('{"format":"korvale.qsl-file/1"}');
    const card = await screen.findByRole('region', { name: 'Otrzymany plik' });
    await within(card).findByText('DL1AB');
    expect(requestsSent(shell, 'preview_qsl')).toEqual([{ command: 'preview_qsl', text: '{"format":"korvale.qsl-file/1"}' }]);
    expect(within(card).getByText(/^Nadawca:/).textContent).toBe('Nadawca: DL1AB · nowy podpis');
    // The sending card gives way to the open file.
    expect(screen.queryByRole('region', { name: 'Wyślij plik korespondentowi' })).toBeNull();
    const choices = within(card).getAllByRole('combobox', { name: 'Twój wpis' }) as HTMLSelectElement[];
    // Both entries whose sole candidate is the same contact are left open.
    expect(choices.map((c) => c.value)).toEqual(['', '', '']);
    expect(choices.map((c) => c.options[0]!.textContent)).toEqual(['Pomiń', 'Pomiń', 'Wybierz właściwe QSO…']);
    expect([...choices[2]!.options].slice(1).map((o) => o.textContent)).toEqual([
      'DL1AB · 2026-03-02 11:00:00 UTC · 20m CW',
      'OK1XY · 2026-03-01 10:20:30 UTC · 40m SSB',
    ]);
    expect(within(card).getByText('Brak zgodnego QSO w Twoim dzienniku. Sprawdź znak, czas, pasmo i emisję.')).toBeTruthy();
    expect(within(card).getByText('DL1AB ↔ SP5ME · 2026-03-01 10:21:00 UTC · 20m CW')).toBeTruthy();

    fireEvent.change(choices[0]!, { target: { value: 'a' } });
    fireEvent.change(choices[1]!, { target: { value: 'a' } });
    expect(within(card).getByRole('alert').textContent).toBe('Ten sam wpis wybrano kilka razy. Wybierz go tylko raz.');
    fireEvent.change(choices[1]!, { target: { value: '' } });
    fireEvent.change(choices[2]!, { target: { value: 'c' } });
    const accept = button('Przyjmij potwierdzenia (2)');
    expect(accept.disabled).toBe(true);
    fireEvent.click(within(card).getByLabelText('Rozpoznaję nadawcę tego pliku i chcę przyjąć jego potwierdzenia.'));
    expect(accept.disabled).toBe(false);
    fireEvent.click(accept);
    await screen.findByText('Potwierdzono QSO: 2. Jeśli nie wysłałeś jeszcze własnego pliku, zapisz odpowiedź.');
    expect(vi.mocked(run).mock.calls.at(-1)![0]).toEqual({
      command: 'accept_qsl',
      text: '{"format":"korvale.qsl-file/1"}',
      selected: [
        { digest: 'e1', qso: 'a', expected_heads: ['head-a'] },
        { digest: 'e3', qso: 'c', expected_heads: ['head-c'] },
      ],
      recognize: true,
    });
    expect(screen.queryByText(/^Nadawca:/)).toBeNull();

    // One reply per station; the sending card waits until a new file is read.
    commands.save_qsl = () => '/home/op/SP5ME-OK1XY.qsl';
    expect(screen.queryByRole('region', { name: 'Wyślij plik korespondentowi' })).toBeNull();
    button('Zapisz odpowiedź dla DL1AB…');
    fireEvent.click(button('Zapisz odpowiedź dla OK1XY…'));
    await screen.findByText('Zapisano /home/op/SP5ME-OK1XY.qsl. Przekaż plik korespondentowi.');
    expect(sent('save_qsl')).toEqual([{ ids: ['c'], logbook: 'main' }]);
  });

  it('keeps the preview while another tab is looked at, and a known sender needs no tick', async () => {
    kinds.preview_qsl = () => ({ ...PREVIEW, known: true, entries: [PREVIEW.entries[0]] });
    kinds.accept_qsl = () => ['a'];
    open();
    pickFile('{}');
    await screen.findByText(/rozpoznany podpis/);
    expect((screen.getByRole('combobox', { name: 'Twój wpis' }) as HTMLSelectElement).value).toBe('a');
    expect(screen.queryByRole('checkbox')).toBeNull();
    fireEvent.click(screen.getByRole('tab', { name: 'eQSL' }));
    fireEvent.click(screen.getByRole('tab', { name: 'Plik QSL' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Przyjmij potwierdzenia (1)' }));
    await screen.findByRole('button', { name: 'Zapisz plik odpowiedzi…' });
    expect(requestsSent(shell, 'accept_qsl').at(-1)).toMatchObject({ recognize: false });
  });
});

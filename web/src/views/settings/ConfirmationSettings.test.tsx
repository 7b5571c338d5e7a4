import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { desktopRequest, resetBridgeForTest, type Run } from '../../bridge';
import type { Snapshot } from '../../bridge/snapshot';
import { byRequestKind, installFakeShell, requestsSent, type FakeShell, type Handler } from '../../test-host';
import { inPolish } from '../shared/fixtures';
import { EqslSettings, LotwSettings, QrzLogbookSettings } from './ConfirmationSettings';
import { shellWrapper } from '../../hooks/shell';

inPolish();

let shell: FakeShell;
let kinds: Record<string, Handler>;
const run: Run = vi.fn((request) => desktopRequest(request)) as unknown as Run;
const data = { operating: { station_callsign: 'sp5me' } } as unknown as Snapshot;

beforeEach(() => {
  resetBridgeForTest();
  kinds = {
    qrz_accounts: () => ['SP5ME'],
    eqsl_accounts: () => [{ user: 'SP5ME', nickname: 'Dom' }],
    lotw_accounts: () => [],
    lotw_sending: () => ({ tqsl: null, chosen: '', locations: [], calls: [] }),
  };
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    desktop_request: byRequestKind(() => kinds),
    pick_tqsl: () => ({ path: '/opt/tqsl/bin/tqsl', selection: 'tok-1' }),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.clearAllMocks();
});

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('QRZ logbook keys', () => {
  it('a new key form leaves out a callsign that has a key, and a saved key leaves no trace in the page', async () => {
    render(<QrzLogbookSettings data={data} busy={false} />, { wrapper: shellWrapper(run) });
    await screen.findByText('Połączony');
    fireEvent.click(button(/^\+ Dodaj konto/));
    expect(field('Znak dziennika QRZ').value).toBe('');
    expect(document.activeElement).toBe(field('Znak dziennika QRZ'));
    fireEvent.change(field('Znak dziennika QRZ'), { target: { value: 'SP5ME/P' } });
    const submit = button('Połącz z QRZ.com');
    expect(submit.disabled).toBe(true);
    fireEvent.change(field('Klucz Logbook API'), { target: { value: 'AAAA-BBBB-CCCC-DDDD' } });
    kinds.set_qrz = () => null;
    kinds.qrz_accounts = () => ['SP5ME', 'SP5ME/P'];
    await act(async () => fireEvent.click(submit));
    expect(await screen.findByText('Połączono dziennik QRZ SP5ME/P.')).toBeTruthy();
    expect(requestsSent(shell, 'set_qrz')).toEqual([{ command: 'set_qrz', call: 'SP5ME/P', key: 'AAAA-BBBB-CCCC-DDDD' }]);
    expect(screen.queryByLabelText('Klucz Logbook API')).toBeNull();
    expect(document.body.innerHTML).not.toContain('AAAA-BBBB');
  });

  it('a refused key stays unsaved, keeps the form open with an empty key field and says why', async () => {
    kinds.set_qrz = () => {
      throw 'QRZ odrzucił klucz.';
    };
    render(<QrzLogbookSettings data={data} busy={false} />, { wrapper: shellWrapper(run) });
    fireEvent.click(await screen.findByRole('button', { name: 'Zmień' }));
    expect(field('Znak dziennika QRZ').disabled).toBe(true);
    expect(document.activeElement).toBe(field('Klucz Logbook API'));
    fireEvent.change(field('Klucz Logbook API'), { target: { value: 'bad' } });
    await act(async () => fireEvent.click(button('Zapisz nowy klucz')));
    expect(screen.getByRole('alert').textContent).toBe('QRZ odrzucił klucz.');
    expect(field('Klucz Logbook API').value).toBe('');
  });

  it('disconnecting the key whose form is open closes the form', async () => {
    kinds.clear_qrz = () => null;
    render(<QrzLogbookSettings data={data} busy={false} />, { wrapper: shellWrapper(run) });
    fireEvent.click(await screen.findByRole('button', { name: 'Zmień' }));
    kinds.qrz_accounts = () => [];
    await act(async () => fireEvent.click(button('Odłącz SP5ME')));
    expect(requestsSent(shell, 'clear_qrz')).toEqual([{ command: 'clear_qrz', call: 'SP5ME' }]);
    expect(screen.queryByRole('form')).toBeNull();
    await screen.findByText('Nie połączono');
  });
});

describe('eQSL accounts', () => {
  it('changes an account with its nickname filled and names it in the notice', async () => {
    kinds.set_eqsl = () => null;
    render(<EqslSettings data={data} busy={false} />, { wrapper: shellWrapper(run) });
    const list = await screen.findByRole('list', { name: 'Konta eQSL' });
    await within(list).findByText('QTH: Dom');
    fireEvent.click(within(list).getByRole('button', { name: 'Zmień' }));
    expect(field('QTH nickname (opcjonalnie)').value).toBe('Dom');
    fireEvent.change(field('Hasło'), { target: { value: ' secret ' } });
    await act(async () => fireEvent.click(button('Zapisz zmiany')));
    expect(requestsSent(shell, 'set_eqsl')).toEqual([{ command: 'set_eqsl', user: 'SP5ME', password: ' secret ', nickname: 'Dom' }]);
    expect(screen.getByRole('status').textContent).toBe('Zapisano konto eQSL SP5ME. Hasło sprawdzi pierwsze wysłanie albo pobranie.');
  });

  it('a failed account list is the section error', async () => {
    kinds.eqsl_accounts = () => {
      throw 'Magazyn kluczy jest zablokowany.';
    };
    render(<EqslSettings data={data} busy={false} />, { wrapper: shellWrapper(run) });
    expect((await screen.findByRole('alert')).textContent).toBe('Magazyn kluczy jest zablokowany.');
  });
});

describe('LoTW accounts and the TQSL program', () => {
  it('a new account starts with the station callsign, upper case', async () => {
    kinds.set_lotw = () => null;
    render(<LotwSettings data={data} busy={false} />, { wrapper: shellWrapper(run) });
    fireEvent.click(await screen.findByRole('button', { name: 'Połącz' }));
    expect(field('Login LoTW').value).toBe('SP5ME');
    expect(document.activeElement).toBe(field('Hasło'));
    fireEvent.change(field('Hasło'), { target: { value: 'pw' } });
    await act(async () => fireEvent.click(button('Dodaj konto LoTW')));
    expect(requestsSent(shell, 'set_lotw')).toEqual([{ command: 'set_lotw', user: 'SP5ME', password: 'pw' }]);
  });

  it('saves a picked program at once and reports whether TQSL is there', async () => {
    kinds.set_tqsl = () => null;
    render(<LotwSettings data={data} busy={false} />, { wrapper: shellWrapper(run) });
    await screen.findByText(/^Nie znaleziono TQSL/);
    const path = field('Program TQSL (puste — szukaj samemu)');
    expect(button('Zapisz').disabled).toBe(true);
    fireEvent.change(path, { target: { value: '   ' } });
    expect(button('Zapisz').disabled).toBe(true);
    kinds.lotw_sending = () => ({ tqsl: '/opt/tqsl/bin/tqsl', chosen: '/opt/tqsl/bin/tqsl', locations: [], calls: [] });
    await act(async () => fireEvent.click(button('Wybierz…')));
    await screen.findByText('TQSL: /opt/tqsl/bin/tqsl');
    expect(requestsSent(shell, 'set_tqsl')).toEqual([{ command: 'set_tqsl', path: 'tok-1' }]);
    expect(path.value).toBe('/opt/tqsl/bin/tqsl');
    expect(button('Zapisz').disabled).toBe(true);
    expect(screen.getByText('Do wysyłania łączności do LoTW korvale używa TQSL: /opt/tqsl/bin/tqsl')).toBeTruthy();
  });

  it('hides the program form when the sending view cannot be read', async () => {
    kinds.lotw_sending = () => {
      throw 'x';
    };
    render(<LotwSettings data={data} busy={false} />, { wrapper: shellWrapper(run) });
    await waitFor(() => expect(requestsSent(shell, 'lotw_sending')).toHaveLength(1));
    expect(screen.queryByLabelText('Program TQSL (puste — szukaj samemu)')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

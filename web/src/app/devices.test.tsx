// The devices screen inside the shell, against a fake back end that answers
// the pairing and device requests in their own shapes and keeps a snapshot
// that the requests change.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { AppShell } from './AppShell';
import { resetBridgeForTest } from '../bridge';
import type { DeviceEntry, Snapshot } from '../bridge/snapshot';
import { reloadLanguageForTest } from '../i18n';
import { byRequestKind, fixture, installFakeShell, requestsSent, settle, type FakeShell, type Fixture, type Handler } from '../test-host';
import { pairingUri, revokeWarningText } from '../views/devices/standing';

const SELF = { id: 'dev-1', name: 'Shack' };
const LAPTOP = { id: 'dev-2', name: 'Laptop' };
const OLD = { id: 'dev-3', name: 'Old shack' };
const NOW = new Date(2026, 5, 15, 12, 0, 0);
const seconds = (d: Date) => Math.floor(d.getTime() / 1000);

const row = (device: { id: string; name: string }, over: Fixture<DeviceEntry> = {}): Fixture<DeviceEntry> => ({
  device,
  address: null,
  internet_route: false,
  revoked: false,
  hidden: false,
  sync: null,
  ...over,
});

function snapshotWith(over: Fixture<Snapshot> = {}): Snapshot {
  return fixture<Snapshot>({
    collection: { collection: 'col-1' },
    device: SELF,
    devices: [row(SELF)],
    can_invite: true,
    sync_preferences: { enabled: true, start_on_launch: false, lan: false, internet: false, retry_seconds: 300, version: 1 },
    counts: { active: 0, conflicts: 0, trash: 0, review: 0 },
    pairing: { code: null, addresses: [], attempts_remaining: 5, open_seconds: null, pending: null, asking: null, failed: null },
    lan_address: null,
    p2p_address: null,
    discovery: null,
    relay: null,
    relay_locked: false,
    network_error: null,
    logbook: 'Home',
    listener: false,
    presets: [],
    ...over,
  });
}

let shell: FakeShell;
let state: Snapshot;
let requests: Record<string, Handler>;
let hidden = false;
let clipboard: { writeText: ReturnType<typeof vi.fn> };

const sent = (kind: string) => requestsSent(shell, kind).map(({ command: _, ...form }) => form);
const pairing = (over: Partial<Snapshot['pairing']>) => ({ ...state.pairing, ...over });
const click = async (name: string | RegExp, within: HTMLElement = document.body) => {
  await act(async () => {
    fireEvent.click(screen.getAllByRole('button', { name }).find((b) => within.contains(b))!);
  });
  await settle();
};

beforeAll(async () => {
  await import('../bridge/event');
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(NOW);
  localStorage.setItem('korvale.language', 'en');
  sessionStorage.setItem('korvale.language.reopen', 'devices');
  reloadLanguageForTest();
  resetBridgeForTest();
  hidden = false;
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  clipboard = { writeText: vi.fn().mockResolvedValue(undefined) };
  Object.defineProperty(navigator, 'clipboard', { configurable: true, value: clipboard });
  state = snapshotWith();
  requests = {
    snapshot: () => state,
    check_update: () => ({ newer: false }),
    open_pairing: () => {
      state = { ...state, pairing: pairing({ code: '04715922', open_seconds: 600, attempts_remaining: 5 }) };
      return state;
    },
    close_pairing: () => {
      state = { ...state, pairing: pairing({ code: null, open_seconds: null }) };
      return state;
    },
  };
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    'plugin:event|listen': () => 7,
    'plugin:event|unlisten': () => null,
    open_invite_mail: () => null,
    desktop_request: byRequestKind(() => requests),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.useRealTimers();
  localStorage.clear();
  sessionStorage.clear();
});

async function show(snapshot: Snapshot = state) {
  state = snapshot;
  render(<AppShell />);
  await settle();
}

const pairingPanel = () => screen.getByRole('region', { name: /^(Add device|Join a log)$/ });

describe('host pairing', () => {
  it('shows the code, counts down, and ends in an expired code that offers a new one', async () => {
    await show(snapshotWith({ lan_address: '192.168.1.20:7355' }));
    expect(within(pairingPanel()).getByText('Open korvale on the other device — on the same network or over the internet.')).toBeTruthy();
    await click('Show pairing code');
    expect(sent('open_pairing')).toEqual([{}]);
    const panel = pairingPanel();
    expect(within(panel).getByRole('group', { name: 'Pairing code' }).textContent).toBe('04715922');
    expect(within(panel).getByText('Valid for 10 min 0 s more. Then confirm the device here.')).toBeTruthy();
    expect(within(panel).getByRole('list', { name: 'Pairing steps' }).textContent).toBe('Enter the codeApprove here');
    await settle(65_000);
    expect(within(panel).getByText('Valid for 8 min 55 s more. Then confirm the device here.')).toBeTruthy();
    await settle(535_000);
    expect(within(panel).getByText('The code has expired. Show a new one to finish pairing.')).toBeTruthy();
    await click('Show a new code');
    expect(sent('open_pairing')).toHaveLength(2);
    expect(within(pairingPanel()).getByText('Valid for 10 min 0 s more. Then confirm the device here.')).toBeTruthy();
    await click('Cancel pairing');
    expect(sent('close_pairing')).toEqual([{}]);
    expect(within(pairingPanel()).getByRole('button', { name: 'Show pairing code' })).toBeTruthy();
  });

  it('says the attempts are used up while time is left', async () => {
    await show(snapshotWith({ pairing: { code: '04715922', addresses: [], attempts_remaining: 0, open_seconds: 400, pending: null } }));
    expect(within(pairingPanel()).getByText('Too many attempts. Show a new code.')).toBeTruthy();
    expect(within(pairingPanel()).queryByRole('group', { name: 'Pairing code' })).toBeNull();
  });

  it('asks about the waiting device and sends the answer', async () => {
    const waiting = { code: '04715922', open_seconds: 300, pending: { number: '1', device: { id: 'dev-9', name: 'Field laptop' } } };
    for (const [button, accept] of [
      ['Reject', false],
      ['Add this device', true],
    ] as const) {
      requests.answer_pairing = () => {
        state = { ...state, pairing: pairing({ pending: null, code: null, open_seconds: null }) };
        return state;
      };
      await show(snapshotWith({ pairing: waiting }));
      const panel = pairingPanel();
      expect(within(panel).getByText('Field laptop')).toBeTruthy();
      expect(panel.textContent).toContain('entered the correct code and asks for access to the log.');
      await click(button, panel);
      expect(sent('answer_pairing').at(-1)).toEqual({ accept });
      expect(within(pairingPanel()).getByRole('button', { name: 'Show pairing code' })).toBeTruthy();
      cleanup();
    }
  });

  it('draws the QR code only with a local address, and copies and mails the invitation', async () => {
    const open = { code: '04715922', open_seconds: 600, attempts_remaining: 5, pending: null, addresses: [] as string[] };
    await show(snapshotWith({ pairing: open }));
    expect(screen.queryByText('QR code for the phone')).toBeNull();
    expect(screen.getByText('To invite a computer outside this network, turn on the internet in sync.')).toBeTruthy();
    cleanup();

    await show(snapshotWith({ pairing: { ...open, addresses: ['192.168.1.20:7355'] }, p2p_address: 'p2p:route-of-shack' }));
    const qr = screen.getByRole('img', { name: 'Pairing code as a QR code' });
    expect(qr.getAttribute('width')).toBe('200');
    expect(qr.closest('details')!.open).toBe(true);

    clipboard.writeText.mockRejectedValueOnce(new Error('denied'));
    await click('Copy invitation');
    expect(screen.getByRole('button', { name: 'Copy invitation' })).toBeTruthy();
    await click('Copy invitation');
    expect(clipboard.writeText).toHaveBeenLastCalledWith('p2p:route-of-shack');
    expect(screen.getByRole('button', { name: 'Copied' })).toBeTruthy();

    await click('E-mail');
    expect(shell.calls.filter((c) => c.command === 'open_invite_mail').map((c) => c.args)).toEqual([
      { invitation: 'p2p:route-of-shack', logbook: 'Home' },
    ]);
  });

  it('leaves admitting to the computer with the collection key', async () => {
    await show(snapshotWith({ can_invite: false }));
    expect(within(pairingPanel()).getByText('Start adding devices on the computer where the log was created.')).toBeTruthy();
    expect(within(pairingPanel()).queryByRole('button')).toBeNull();
  });

  it('issues a one-time invitation and shows it with its fingerprint and expiry', async () => {
    const expires = seconds(new Date(2026, 5, 15, 12, 5));
    requests.invite = () => ({ ticket: '{\n  "protocol": "korvale-ticket/1"\n}', fingerprint: 'AB12 CD34', expires });
    await show();
    fireEvent.click(screen.getByText('One-time invitation'));
    await click('Issue an invitation');
    expect(sent('invite')).toEqual([{}]);
    expect((screen.getByRole('textbox', { name: 'Invitation text' }) as HTMLTextAreaElement).value).toContain('korvale-ticket/1');
    expect(screen.getByText('AB12 CD34')).toBeTruthy();
    expect(screen.getByText('Valid until 2026-06-15 12:05.')).toBeTruthy();
    await click('Copy the one-time invitation');
    expect(clipboard.writeText).toHaveBeenLastCalledWith('{\n  "protocol": "korvale-ticket/1"\n}');
  });
});

describe('joiner pairing', () => {
  const joiner = (over: Fixture<Snapshot> = {}) => snapshotWith({ collection: null, devices: [], can_invite: false, ...over });

  it('polls every 4 s, keeps a host that missed a round for under 20 s, and pairs with it', async () => {
    let answer: unknown[] = [{ name: 'Shack', address: '192.168.1.20:7355' }];
    requests.find_pairing = () => answer;
    requests.request_pairing = () => {
      state = { ...state, pairing: pairing({ asking: 'connecting' }) };
      return state;
    };
    await show(joiner({ device: LAPTOP }));
    expect(screen.getByText('This device is waiting to join the log.')).toBeTruthy();
    expect(sent('find_pairing')).toHaveLength(1);
    const host = screen.getByRole('combobox', { name: 'Computer with the log' }) as HTMLSelectElement;
    expect(host.value).toBe('192.168.1.20:7355');

    const code = screen.getByRole('textbox', { name: 'Code from the other device' }) as HTMLInputElement;
    fireEvent.change(code, { target: { value: '1234-5678' } });
    expect(code.value).toBe('12345678');
    fireEvent.change(code, { target: { value: '123456789' } });
    expect(code.value).toBe('12345678');

    answer = [];
    await settle(4000);
    await settle(4000);
    expect(sent('find_pairing')).toHaveLength(3);
    expect((screen.getByRole('button', { name: 'Connect devices' }) as HTMLButtonElement).disabled).toBe(false);

    await click('Connect devices');
    expect(sent('request_pairing')).toEqual([{ address: '192.168.1.20:7355', code: '12345678' }]);
    expect(screen.getByRole('status').textContent).toBe('Checking the code and connecting to the other device…');
    // No search while this device asks.
    await settle(12_000);
    expect(sent('find_pairing')).toHaveLength(3);
  });

  it('drops a host gone for 20 s, says so, shows search failures, and rests while hidden', async () => {
    let answer: () => unknown = () => [{ name: 'Shack', address: '192.168.1.20:7355' }];
    requests.find_pairing = () => answer();
    await show(joiner());
    answer = () => [];
    for (let i = 0; i < 5; i++) await settle(4000);
    expect(screen.queryByRole('combobox')).toBeNull();
    expect(screen.getByText(/^No devices found\./)).toBeTruthy();

    answer = () => {
      throw 'socket refused';
    };
    await settle(4000);
    expect(screen.getByText('Could not search for devices. Check the network connection and the firewall.')).toBeTruthy();
    const before = sent('find_pairing').length;
    await settle(4000);
    expect(sent('find_pairing')).toHaveLength(before + 1);

    hidden = true;
    document.dispatchEvent(new Event('visibilitychange'));
    await settle(20_000);
    expect(sent('find_pairing')).toHaveLength(before + 1);
    hidden = false;
    answer = () => [];
    document.dispatchEvent(new Event('visibilitychange'));
    await settle();
    expect(sent('find_pairing')).toHaveLength(before + 2);
    expect(screen.queryByText(/^Could not search/)).toBeNull();
  });

  it('pairs over the internet with the trimmed invitation, and joins with a ticket', async () => {
    requests.find_pairing = () => [];
    requests.request_pairing = () => state;
    requests.join = () => state;
    await show(joiner({ pairing: { failed: 'the code did not match', asking: null } }));
    expect(screen.getByText('the code did not match')).toBeTruthy();
    fireEvent.click(screen.getByText('Over the internet'));
    const connect = screen.getByRole('button', { name: 'Connect over the internet' }) as HTMLButtonElement;
    const code = screen.getByRole('textbox', { name: 'Pairing code' }) as HTMLInputElement;
    fireEvent.change(code, { target: { value: '87654321' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Invitation' }), { target: { value: '   ' } });
    expect(connect.disabled).toBe(true);
    fireEvent.change(screen.getByRole('textbox', { name: 'Invitation' }), { target: { value: '  p2p:route-of-shack \n' } });
    await click('Connect over the internet');
    expect(sent('request_pairing')).toEqual([{ address: 'p2p:route-of-shack', code: '87654321' }]);
    expect(code.value).toBe('');

    fireEvent.click(screen.getByText('One-time invitation'));
    fireEvent.change(screen.getByRole('textbox', { name: 'Invitation text' }), { target: { value: '{"protocol":"korvale-ticket/1"}' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Log fingerprint' }), { target: { value: ' AB12 CD34 ' } });
    await click('Join with the invitation');
    expect(sent('join')).toEqual([{ ticket: '{"protocol":"korvale-ticket/1"}', fingerprint: 'AB12 CD34' }]);
  });

  it('shows only the progress while the code is checked', async () => {
    await show(joiner({ pairing: { asking: 'authenticated' } }));
    expect(within(pairingPanel()).getByRole('status').textContent).toBe(
      'Code accepted. Approve adding this device on the computer that has the log.',
    );
    expect(within(pairingPanel()).queryByRole('textbox')).toBeNull();
    expect(sent('find_pairing')).toHaveLength(0);
  });
});

describe('devices list', () => {
  const day = 86_400;
  const at = seconds(NOW);

  it('marks the replaced row, says why a sync failed, and counts the peers', async () => {
    await show(
      snapshotWith({
        lan_address: '192.168.1.20:7355',
        devices: [
          row(SELF),
          row(OLD, { address: '192.168.1.30:7355', sync: { ok: true, checked_at: at - 9 * day, confirmed_at: at - 9 * day, pending: 0 } }),
          row(LAPTOP, {
            address: '192.168.1.30:7355',
            sync: { ok: false, checked_at: at - 60, error: 'connection refused', confirmed_at: at - day, pending: 3 },
          }),
        ],
      }),
    );
    expect(screen.getByText('Devices: 3')).toBeTruthy();
    expect(screen.getByText('Receiving on the local network')).toBeTruthy();
    const old = screen.getByRole('listitem', { name: 'Old shack' });
    expect(within(old).getByText('Replaced')).toBeTruthy();
    expect(old.textContent).toContain("This device's address now answers as “Laptop”");
    const laptop = screen.getByRole('listitem', { name: 'Laptop' });
    expect(within(laptop).getByText('3 entries to send')).toBeTruthy();
    expect(within(laptop).getByText('Last synchronised: yesterday')).toBeTruthy();
    expect(laptop.textContent).toContain('The last connection attempt failed · will retry automatically');
    expect(within(laptop).getByText('connection refused')).toBeTruthy();
    expect(within(screen.getByRole('listitem', { name: 'Shack' })).getAllByText('This device')).toHaveLength(2);

    await click('Disconnect the old entry', old);
    expect(old.querySelector('details')!.open).toBe(true);
    expect(within(old).getByRole('group', { name: 'Disconnect device' }).textContent).toContain(
      'This computer was last confirmed to have the same log on 2026-06-06 12:00.',
    );
  });

  it('tells a copy without its keys in the operator language, on its own card and on a failed sync', async () => {
    const detail =
      'identity keys missing from system secure storage; do not reuse this profile; pair a new device with a replica that can enroll peers';
    const polish =
      'Kluczy tego dziennika nie ma na tym komputerze: jego folder danych przeniesiono tu z innego komputera albo systemowy magazyn kluczy wyczyszczono. Ta kopia nie może niczego zapisać. Dziennik odzyskasz z pakietu odzyskiwania razem z kopią zapasową albo parując ten komputer z komputerem, który ma ten dziennik.';
    const english =
      "This logbook's keys are not on this computer: its data folder was moved here from another computer, or the system keychain was reset. This copy cannot write anything. To get the log back, restore it from the recovery kit together with a backup, or pair this computer with one that has the log.";
    for (const [language, text] of [
      ['pl', polish],
      ['en', english],
    ] as const) {
      localStorage.setItem('korvale.language', language);
      reloadLanguageForTest();
      resetBridgeForTest();
      // The back end's own text on top for the card; a failure a peer
      // recorded before carries the storage's text alone.
      for (const error of [`${text}: ${detail}`, detail]) {
        sessionStorage.setItem('korvale.language.reopen', 'devices');
        await show(
          snapshotWith({
            can_invite: false,
            write_blocked: text,
            network_error: `${text}: ${detail}`,
            devices: [row(SELF), row(LAPTOP, { sync: { ok: false, checked_at: at - 60, error, confirmed_at: at - day, pending: 0 } })],
          }),
        );
        const own = screen.getByRole('listitem', { name: 'Shack' });
        expect(within(own).getByText(text)).toBeTruthy();
        const shown = screen.getByRole('listitem', { name: 'Laptop' }).querySelector('.device-error')!.textContent;
        expect(shown).toBe(`${text}\n${detail}`);
        expect(shown).not.toMatch(/keychain\.|magazyn sekretów/);
        // The network, which cannot start without the keys, says the same
        // with the storage's words under it, not run on after the reason.
        expect(document.querySelector('.devices-network-error')!.textContent).toBe(`${text}\n${detail}`);
        cleanup();
      }
    }
  });

  it('tells a retry from a manual sync by the preferences and the route', async () => {
    const failing = { ok: false, checked_at: at, error: null, confirmed_at: null, pending: 0 };
    for (const [over, expected] of [
      [{ address: '10.0.0.2:7355' }, '· will retry automatically'],
      [{ internet_route: true }, '· will retry automatically'],
      [{}, '· use “Synchronise”'],
    ] as const) {
      await show(snapshotWith({ devices: [row(SELF), row(LAPTOP, { ...over, sync: failing })] }));
      expect(screen.getByRole('listitem', { name: 'Laptop' }).textContent).toContain(`The last connection attempt failed ${expected}`);
      cleanup();
    }
    await show(
      snapshotWith({
        sync_preferences: { enabled: false, lan: true, internet: false, retry_seconds: 300, version: 1 },
        devices: [row(SELF), row(LAPTOP, { address: '10.0.0.2:7355', sync: failing })],
      }),
    );
    expect(screen.getByRole('listitem', { name: 'Laptop' }).textContent).toContain('· use “Synchronise”');
    expect(screen.getByText(/^Automatic sending is off\./)).toBeTruthy();
  });

  it('revokes after the confirmation, and keeps it open when the back end refuses', async () => {
    let refuse = true;
    requests.revoke = (request) => {
      if (refuse) throw 'the name does not match the device being revoked';
      state = { ...state, devices: state.devices.map((d) => (d.device.id === request.device ? { ...d, revoked: true } : d)) };
      return state;
    };
    requests.hide_device = (request) => {
      state = { ...state, devices: state.devices.map((d) => (d.device.id === request.device ? { ...d, hidden: true } : d)) };
      return state;
    };
    requests.unhide_device = (request) => {
      state = { ...state, devices: state.devices.map((d) => (d.device.id === request.device ? { ...d, hidden: false } : d)) };
      return state;
    };
    await show(snapshotWith({ devices: [row(SELF), row(LAPTOP)] }));
    const laptop = () => screen.getByRole('listitem', { name: 'Laptop' });
    fireEvent.click(within(laptop()).getByText('Connection details'));
    await click('Disconnect device', laptop());
    expect(laptop().textContent).toContain('No exchange with this computer was ever confirmed.');
    expect(laptop().textContent).toContain('Disconnect the computer Laptop?');
    await click('Yes, disconnect', laptop());
    expect(sent('revoke')).toEqual([{ device: 'dev-2', name: 'Laptop' }]);
    expect(screen.getByRole('alert').textContent).toContain('the name does not match the device being revoked');
    expect(within(laptop()).getByRole('group', { name: 'Disconnect device' })).toBeTruthy();

    refuse = false;
    await click('Yes, disconnect', laptop());
    expect(within(laptop()).getByText('Disconnected')).toBeTruthy();
    expect(within(laptop()).getByText('Disconnected · sync off')).toBeTruthy();
    expect(within(laptop()).queryByRole('group', { name: 'Disconnect device' })).toBeNull();
    expect(screen.getByText('No other devices added yet')).toBeTruthy();

    await click('Hide from the list', laptop());
    expect(sent('hide_device')).toEqual([{ device: 'dev-2' }]);
    expect(screen.queryByRole('listitem', { name: 'Laptop' })).toBeNull();
    fireEvent.click(screen.getByText('Hidden devices (1)'));
    await click('Show again');
    expect(sent('unhide_device')).toEqual([{ device: 'dev-2' }]);
    expect(screen.getByRole('listitem', { name: 'Laptop' })).toBeTruthy();
  });

  it('takes a disconnection asked for while an automatic sync runs, and sends it once the round ends', async () => {
    let endRound = () => {};
    requests.sync = () =>
      new Promise((resolve) => {
        endRound = () => resolve([{ device: 'dev-2', ok: true }]);
      });
    requests.revoke = (request) => {
      state = { ...state, devices: state.devices.map((d) => (d.device.id === request.device ? { ...d, revoked: true } : d)) };
      return state;
    };
    const lan = { enabled: true, start_on_launch: false, lan: true, internet: false, retry_seconds: 300, version: 1 };
    await show(snapshotWith({ sync_preferences: lan, devices: [row(SELF), row(LAPTOP, { address: '10.0.0.2:7355' })] }));
    const laptop = () => screen.getByRole('listitem', { name: 'Laptop' });
    fireEvent.click(within(laptop()).getByText('Connection details'));
    await click('Disconnect device', laptop());
    await settle(1_000);
    expect(sent('sync')).toHaveLength(1);
    // The round runs beneath the open question: only syncing again waits.
    const question = within(laptop()).getByRole('group', { name: 'Disconnect device' });
    expect(within(question).getByRole('button', { name: 'Synchronise first' })).toHaveProperty('disabled', true);
    expect(within(question).getByRole('button', { name: 'Yes, disconnect' })).toHaveProperty('disabled', false);
    await click('Yes, disconnect', laptop());
    expect(sent('revoke')).toEqual([]);
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => endRound());
    await settle();
    expect(sent('revoke')).toEqual([{ device: 'dev-2', name: 'Laptop' }]);
    expect(within(laptop()).getByText('Disconnected · sync off')).toBeTruthy();
  });

  it('offers revocation only where this computer holds the key, and never for itself', async () => {
    await show(snapshotWith({ can_invite: false, devices: [row(SELF), row(LAPTOP)] }));
    fireEvent.click(within(screen.getByRole('listitem', { name: 'Laptop' })).getByText('Connection details'));
    expect(screen.queryByRole('button', { name: 'Disconnect device' })).toBeNull();
    cleanup();
    await show(snapshotWith({ devices: [row(SELF)] }));
    fireEvent.click(within(screen.getByRole('listitem', { name: 'Shack' })).getByText('Connection details'));
    expect(screen.queryByRole('button', { name: 'Disconnect device' })).toBeNull();
    expect(screen.queryByRole('textbox', { name: /^Address of/ })).toBeNull();
  });

  it('saves the edited address, or the stored one', async () => {
    requests.remember = () => state;
    await show(snapshotWith({ discovery: { endpoint: '0.0.0.0:7356' }, devices: [row(SELF), row(LAPTOP, { address: '10.0.0.2:7355' })] }));
    const laptop = screen.getByRole('listitem', { name: 'Laptop' });
    fireEvent.click(within(laptop).getByText('Connection details'));
    expect(within(laptop).getByText(/^With discovery on, this address updates itself/)).toBeTruthy();
    await click('Save address', laptop);
    const field = within(laptop).getByRole('textbox', { name: 'Address of Laptop' });
    fireEvent.change(field, { target: { value: '10.0.0.9:7355' } });
    await click('Save address', laptop);
    expect(sent('remember')).toEqual([
      { device: 'dev-2', address: '10.0.0.2:7355' },
      { device: 'dev-2', address: '10.0.0.9:7355' },
    ]);
  });

  it('offers sync while receiving and connect while not', async () => {
    requests.sync = () => [{ device: 'dev-2', ok: true }];
    requests.connect = () => state;
    await show(snapshotWith({ p2p_address: 'p2p:route', devices: [row(SELF), row(LAPTOP)] }));
    expect(screen.getByText('Receiving over the Internet')).toBeTruthy();
    await click('Synchronise devices');
    expect(sent('sync')).toHaveLength(1);
    cleanup();
    await show(snapshotWith({ devices: [row(SELF), row(LAPTOP)] }));
    expect(screen.getByText('Receiving off')).toBeTruthy();
    expect(screen.getByText('Connect your devices')).toBeTruthy();
    await click('Connect on the local network');
    expect(sent('connect')).toEqual([{}]);
  });

  it('renames this device on Enter, drops the edit on Escape or no change, and keeps a refusal open', async () => {
    let refuse = true;
    requests.rename_device = (request) => {
      if (refuse) throw 'the device name is too long';
      state = snapshotWith({ device: { ...SELF, name: request.name as string }, devices: [row({ ...SELF, name: request.name as string })] });
      return state;
    };
    await show();
    const edit = () => fireEvent.click(screen.getByRole('button', { name: 'Rename this device' }));
    const field = () => screen.getByRole('textbox', { name: "This device's name" }) as HTMLInputElement;
    edit();
    await settle();
    expect(document.activeElement).toBe(field());
    fireEvent.change(field(), { target: { value: 'Other' } });
    fireEvent.keyDown(field(), { key: 'Escape' });
    edit();
    await settle();
    fireEvent.change(field(), { target: { value: '  Shack ' } });
    fireEvent.blur(field());
    expect(sent('rename_device')).toEqual([]);

    edit();
    await settle();
    fireEvent.change(field(), { target: { value: '  Desk PC ' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    fireEvent.blur(field());
    await settle();
    expect(sent('rename_device')).toEqual([{ name: 'Desk PC' }]);
    expect(field()).toBeTruthy();
    expect(screen.getAllByText('the device name is too long').length).toBeGreaterThan(0);
    refuse = false;
    fireEvent.blur(field());
    await settle();
    expect(screen.queryByRole('textbox', { name: "This device's name" })).toBeNull();
    expect(screen.getByRole('listitem', { name: 'Desk PC' })).toBeTruthy();
  });

  it('shows a disconnected computer its state and no pairing', async () => {
    const revoked = snapshotWith({ devices: [row(SELF, { revoked: true }), row(LAPTOP)] });
    await show(revoked);
    expect(screen.getByRole('heading', { name: 'Device disconnected' })).toBeTruthy();
    expect(document.querySelector('.devices-status')!.textContent).toBe('Device disconnectedNetwork settings');
    expect(screen.getByText(/^This computer is disconnected from the log\./)).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Add device' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Rename this device' })).toBeNull();
  });

  it('speaks Polish', async () => {
    localStorage.setItem('korvale.language', 'pl');
    reloadLanguageForTest();
    await show(snapshotWith({ devices: [row(SELF), row(LAPTOP, { sync: { ok: true, checked_at: at, confirmed_at: at - 2 * day, pending: 2 } })] }));
    expect(screen.getByRole('heading', { name: 'Moje urządzenia' })).toBeTruthy();
    expect(screen.getByText('2 wpisy do przesłania')).toBeTruthy();
    expect(screen.getByText('Ostatnia synchronizacja: 2 dni temu')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Pokaż kod parowania' })).toBeTruthy();
  });
});

describe('relay setting', () => {
  beforeEach(() => {
    sessionStorage.setItem('korvale.language.reopen', 'settings');
    reloadLanguageForTest();
    requests.relay = (request) => {
      state = { ...state, relay: (request.url as string | null) ?? null };
      return state;
    };
  });

  it('sends the trimmed address, null for spaces, and restores the default', async () => {
    await show();
    expect(screen.getByText('none — direct connections only')).toBeTruthy();
    const field = () => screen.getByRole('textbox', { name: 'Relay address' }) as HTMLInputElement;
    fireEvent.change(field(), { target: { value: '   ' } });
    await click('Save');
    fireEvent.change(field(), { target: { value: ' https://relay.example.net:22067/ ' } });
    await click('Save');
    expect(field().value).toBe('');
    expect(field().placeholder).toBe('https://relay.example.net:22067/');
    await click('Restore default');
    expect(sent('relay')).toEqual([{ url: null }, { url: 'https://relay.example.net:22067/' }, { url: null }]);
  });

  it('keeps a refused address in the field, and is read-only while the route runs', async () => {
    requests.relay = () => {
      throw 'invalid relay address';
    };
    await show();
    fireEvent.change(screen.getByRole('textbox', { name: 'Relay address' }), { target: { value: 'ftp://x' } });
    await click('Save');
    expect((screen.getByRole('textbox', { name: 'Relay address' }) as HTMLInputElement).value).toBe('ftp://x');
    cleanup();
    await show(snapshotWith({ relay: 'https://relay.example.net/', relay_locked: true }));
    expect(screen.queryByRole('textbox', { name: 'Relay address' })).toBeNull();
    expect(screen.getByText('https://relay.example.net/').parentElement!.textContent).toBe(
      'Relay server: https://relay.example.net/. To change it, turn off the Internet.',
    );
  });
});

describe('pairing words', () => {
  it('form-encodes the pairing address for the QR code', () => {
    expect(pairingUri('00123456', 'Shack PC & co', ['192.168.1.20:7355', '[fe80::1]:7355'])).toBe(
      'korvale:pair?c=00123456&n=Shack+PC+%26+co&a=192.168.1.20%3A7355&a=%5Bfe80%3A%3A1%5D%3A7355',
    );
  });

  it('warns by the last confirmation before a revocation', () => {
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    expect(revokeWarningText({ ok: true, checked_at: 1, error: null, confirmed_at: seconds(new Date(2026, 0, 2, 9, 5)), pending: 0 })).toBe(
      'This computer was last confirmed to have the same log on 2026-01-02 09:05. Anything it saved after that exists only on it and will disappear from the log once it is disconnected.',
    );
    expect(revokeWarningText(null)).toMatch(/^No exchange with this computer was ever confirmed\./);
  });
});

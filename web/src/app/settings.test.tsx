// The settings screen and the recovery forms inside the shell, against a fake
// back end that answers the network, backup and kit requests in their own
// shapes.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { AppShell } from './AppShell';
import { forgetPicksForTest, resetBridgeForTest } from '../bridge';
import type { Snapshot } from '../bridge/snapshot';
import { reloadLanguageForTest } from '../i18n';
import { byRequestKind, fixture, installFakeShell, requestsSent, settle, type FakeShell, type Fixture, type Handler } from '../test-host';

const SELF = { id: 'dev-1', name: 'Shack' };
const NOW = new Date(2026, 5, 15, 12, 0, 0);
const seconds = (d: Date) => Math.floor(d.getTime() / 1000);

function snapshotWith(over: Fixture<Snapshot> = {}): Snapshot {
  return fixture<Snapshot>({
    collection: { collection: 'col-1' },
    device: SELF,
    devices: [{ device: SELF, address: null, internet_route: false, revoked: false, hidden: false, sync: null }],
    can_invite: true,
    data_path: '/home/op/.local/share/korvale',
    sync_preferences: { enabled: true, start_on_launch: false, lan: true, internet: false, retry_seconds: 300, version: 1 },
    counts: { active: 0, conflicts: 0, trash: 0, review: 0 },
    pairing: { code: null, addresses: [], attempts_remaining: 5, open_seconds: null, pending: null, asking: null, failed: null },
    relay: null,
    relay_locked: false,
    logbook: 'Home',
    listener: false,
    presets: [],
    ...over,
  });
}

let shell: FakeShell;
let state: Snapshot;
let requests: Record<string, Handler>;
let dialogs: Record<string, Handler>;

const sent = (kind: string) => requestsSent(shell, kind).map(({ command: _, ...form }) => form);
const section = (id: string) => document.getElementById(id)!;
const click = async (name: string | RegExp, inside: HTMLElement = document.body) => {
  await act(async () => {
    fireEvent.click(within(inside).getByRole('button', { name }));
  });
  await settle();
};
const type = (label: string | RegExp, value: string, inside: HTMLElement = document.body) =>
  fireEvent.change(within(inside).getByLabelText(label), { target: { value } });

beforeAll(async () => {
  await import('../bridge/event');
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  vi.setSystemTime(NOW);
  localStorage.setItem('korvale.language', 'en');
  sessionStorage.setItem('korvale.language.reopen', 'settings');
  reloadLanguageForTest();
  resetBridgeForTest();
  forgetPicksForTest();
  state = snapshotWith();
  requests = {
    snapshot: () => state,
    check_update: () => ({ enabled: true, newer: false }),
    network: (r) => {
      state = { ...state, sync_preferences: { ...state.sync_preferences!, lan: r.lan as boolean, internet: r.internet as boolean } };
      return state;
    },
    set_sync_preferences: (r) => {
      state = { ...state, sync_preferences: r.preferences as Snapshot['sync_preferences'] };
      return null;
    },
    backup: () => ({ logbooks: [] }),
    qrz_accounts: () => [],
    eqsl_accounts: () => [],
    lotw_accounts: () => [],
    lotw_sending: () => ({ tqsl: null, chosen: '', locations: [], calls: [] }),
  };
  dialogs = {};
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    'plugin:event|listen': () => 7,
    'plugin:event|unlisten': () => null,
    desktop_request: byRequestKind(() => requests),
    save_recovery: (a) => dialogs.save_recovery(a),
    pick_recovery: (a) => dialogs.pick_recovery(a),
    pick_backup_folder: (a) => dialogs.pick_backup_folder(a),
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

describe('network and sync', () => {
  it('sends each switch with the other route as it stands, and the retry with the whole preferences', async () => {
    await show();
    const network = section('settings-network');
    await act(async () => fireEvent.click(within(network).getByRole('switch', { name: /Internet/ })));
    await settle();
    // The first is the shell starting the routes of the preferences as the page opens.
    expect(sent('network')).toEqual([
      { lan: true, internet: false },
      { lan: true, internet: true },
    ]);
    fireEvent.change(within(network).getByLabelText('Retry a failed connection after'), { target: { value: '900' } });
    await settle();
    expect(sent('set_sync_preferences')).toEqual([
      { preferences: { enabled: true, start_on_launch: false, lan: true, internet: true, retry_seconds: 900, version: 1 } },
    ]);
  });

  it('with both routes off, holds the automatic sync and says the network is off', async () => {
    await show(
      snapshotWith({ sync_preferences: { enabled: true, start_on_launch: false, lan: false, internet: false, retry_seconds: 300, version: 1 } }),
    );
    const network = section('settings-network');
    expect((within(network).getByRole('switch', { name: /Synchronise automatically/ }) as HTMLInputElement).disabled).toBe(true);
    expect(within(network).getByText('Network off. This computer does not connect to others; the log works as usual.')).toBeTruthy();
    expect(within(network).getAllByText('not listening')).toHaveLength(2);
  });
});

describe('the page', () => {
  it('before the first set-up shows only what needs no logbook', async () => {
    await show(snapshotWith({ collection: null }));
    const sections = [...document.querySelectorAll('.settings-page section')].map((s) => s.id);
    expect(sections).toEqual([
      'settings-lookup',
      'settings-qrz-logbook',
      'settings-eqsl',
      'settings-lotw',
      'settings-appearance',
      'settings-map',
      'settings-updates',
      'settings-data',
      'settings-about',
    ]);
    const index = screen.getByRole('navigation', { name: 'Settings index' });
    expect(within(index).getByRole('link', { name: 'QRZ.com · HamQTH' }).getAttribute('aria-current')).toBe('location');
  });

  it('offers the kit only where the admission key is', async () => {
    await show(snapshotWith({ can_invite: false }));
    expect(
      within(section('settings-recovery')).getByText('The kit is made on the computer that created the log — only it holds the key to protect.'),
    ).toBeTruthy();
    expect(within(section('settings-recovery')).queryByRole('button')).toBeNull();
  });

  it('the map switch stores only the off state', async () => {
    await show();
    const map = within(section('settings-map')).getByRole('switch');
    expect((map as HTMLInputElement).checked).toBe(true);
    fireEvent.click(map);
    expect(localStorage.getItem('korvale.map.online')).toBe('off');
    fireEvent.click(map);
    expect(localStorage.getItem('korvale.map.online')).toBeNull();
  });

  it('moves a profile and keeps the order for the profile menu', async () => {
    const preset = (id: string, name: string) => ({ id, name, operating: { station_callsign: 'SP5KAB', my_gridsquare: 'ko02mb', icon: '' } });
    await show(snapshotWith({ presets: [preset('p1', 'Home'), preset('p2', 'Field')] }));
    const profiles = section('settings-profiles');
    expect((within(profiles).getByRole('button', { name: 'Move up: Home' }) as HTMLButtonElement).disabled).toBe(true);
    await click('Move up: Field', profiles);
    expect(JSON.parse(localStorage.getItem('korvale.presetOrder')!)).toEqual(['p2', 'p1']);
    expect(
      within(profiles)
        .getAllByRole('listitem')
        .map((li) => li.querySelector('strong')!.textContent),
    ).toEqual(['Field', 'Home']);
    expect(within(profiles).getAllByText('SP5KAB · KO02mb')).toHaveLength(2);
    await click('Edit setup Field', profiles);
    expect(screen.getByRole('dialog')).toBeTruthy();
  });
});

describe('updates', () => {
  it('hides the latest version once checking is off, until Check now is used here', async () => {
    requests.check_update = (r) => ({ enabled: r.now ? false : true, latest: '0.49.0', newer: true, current: '0.48.1' });
    requests.set_update_check = (r) => ({ enabled: r.enabled, latest: '0.49.0', newer: true, current: '0.48.1' });
    await show();
    const updates = section('settings-updates');
    expect(within(updates).getByText('Version 0.49.0 is available; you have 0.48.1.')).toBeTruthy();
    await act(async () => fireEvent.click(within(updates).getByRole('switch')));
    await settle();
    expect(sent('set_update_check')).toEqual([{ enabled: false }]);
    expect(within(updates).queryByText(/is available/)).toBeNull();
    await click('Check now', updates);
    expect(sent('check_update').at(-1)).toEqual({ now: true });
    expect(within(updates).getByText('Version 0.49.0 is available; you have 0.48.1.')).toBeTruthy();
  });
});

describe('backups', () => {
  const home = { collection: 'col-1', name: 'Home', contacts: 12, holds_key: true, kit: false };

  it('chooses a folder, backs up, checks one backup and shows a failure in the section', async () => {
    let folder: string | null = null;
    const status = () => ({ folder, logbooks: [{ ...home, at: folder ? seconds(NOW) : null }] });
    requests.backup = status;
    requests.set_backup_folder = (r) => {
      folder = r.folder === null ? null : '/media/usb/korvale';
      return status();
    };
    requests.back_up_now = () => {
      throw 'The backup folder is not writable.';
    };
    requests.check_backup = () => ({ adif: false, contacts: 12 });
    dialogs.pick_backup_folder = () => ({ path: '/media/usb/korvale', selection: 'tok-folder' });
    await show();
    const backup = section('settings-backup');
    expect(within(backup).getByText('Backups are off.')).toBeTruthy();
    await click('Choose a folder…', backup);
    expect(sent('set_backup_folder')).toEqual([{ folder: 'tok-folder' }]);
    expect(within(backup).getByText('/media/usb/korvale')).toBeTruthy();
    expect(within(backup).getByText('today 12:00 · 12 QSOs')).toBeTruthy();
    expect(within(backup).getByRole('link', { name: 'Make the kit' }).getAttribute('href')).toBe('#settings-recovery');

    await click('Check', backup);
    expect(sent('check_backup')).toEqual([{ collection: 'col-1' }]);
    expect(within(backup).getByRole('status').textContent).toBe('The backup is whole, but the ADIF file beside it was changed.');

    await click('Back up now', backup);
    expect(within(backup).getByRole('alert').textContent).toBe('The backup folder is not writable.');
    expect(within(backup).queryByRole('status')).toBeNull();
    // The shell's own message line stays clear.
    expect(screen.getAllByRole('alert')).toHaveLength(1);

    await click('Turn off', backup);
    expect(sent('set_backup_folder').at(-1)).toEqual({ folder: null });
    expect(within(backup).getByText('Backups are off.')).toBeTruthy();
  });
});

describe('the recovery kit form', () => {
  it('takes twelve characters twice, keeps the fields when the dialog is cancelled, and shows the kit', async () => {
    const answers: unknown[] = [null, { path: '/home/op/home.korvale-kit', header: { fingerprint: 'ab12 cd34' } }];
    dialogs.save_recovery = () => answers.shift();
    await show();
    const kit = section('settings-recovery');
    const save = () => within(kit).getByRole('button', { name: 'Save kit…' }) as HTMLButtonElement;
    type(/Passphrase · at least 12 characters/, 'elevenchars', kit);
    type('Repeat passphrase', 'elevenchar', kit);
    expect(within(kit).getByText('The passphrases differ.')).toBeTruthy();
    type('Repeat passphrase', 'elevenchars', kit);
    expect(save().disabled).toBe(true);
    type(/Passphrase · at least 12 characters/, 'twelve chars', kit);
    type('Repeat passphrase', 'twelve chars', kit);
    expect(save().disabled).toBe(false);

    await click('Save kit…', kit);
    expect((within(kit).getByLabelText('Repeat passphrase') as HTMLInputElement).value).toBe('twelve chars');
    expect(within(kit).queryByRole('status')).toBeNull();

    await click('Save kit…', kit);
    expect(shell.calls.filter((c) => c.command === 'save_recovery').map((c) => c.args.passphrase)).toEqual(['twelve chars', 'twelve chars']);
    expect(within(kit).getByRole('status').textContent).toBe('Saved home.korvale-kit. Log fingerprint: ab12 cd34.');
    expect((within(kit).getByLabelText(/Passphrase/) as HTMLInputElement).value).toBe('');
  });

  it('shows a refusal in its own words and keeps the fields', async () => {
    dialogs.save_recovery = () => {
      throw 'a file of that name already exists; recovery kits are never overwritten';
    };
    await show();
    const kit = section('settings-recovery');
    type(/Passphrase · at least 12 characters/, 'twelve chars', kit);
    type('Repeat passphrase', 'twelve chars', kit);
    await click('Save kit…', kit);
    expect(within(kit).getByRole('alert').textContent).toBe(
      'A file with this name already exists. Kits are never overwritten: the one there may be the only copy of another key.',
    );
    expect((within(kit).getByLabelText('Repeat passphrase') as HTMLInputElement).value).toBe('twelve chars');
  });
});

describe('the restore form', () => {
  beforeEach(() => {
    sessionStorage.removeItem('korvale.language.reopen');
    state = snapshotWith({ collection: null, device: null, devices: [] });
    dialogs.pick_recovery = () => ({ path: '/media/usb/home.korvale-kit', selection: 'tok-kit' });
    dialogs.pick_backup_folder = () => ({ path: '/media/usb', selection: 'tok-search' });
    requests.inspect_recovery = () => ({ collection: 'col-1', fingerprint: 'ab12 cd34', created_at: '2026-06-01T08:30:00Z' });
    requests.restore_recovery = () => {
      state = snapshotWith();
      return state;
    };
  });

  async function chooseKit() {
    await show();
    fireEvent.click(screen.getByRole('radio', { name: /I am recovering a log/ }));
    await click('Choose the kit file…');
    expect(sent('inspect_recovery')).toEqual([{ path: 'tok-kit' }]);
    expect(screen.getByText('home.korvale-kit')).toBeTruthy();
    type('Kit passphrase', 'twelve chars');
  }

  it('finds the backup of the kit collection and restores with it', async () => {
    requests.find_backups = () => [
      { file: '/media/usb/other.korvale', selection: 'tok-other', collection: 'col-9', device_name: 'Club', created_at: 0, contacts: 1 },
      { file: '/media/usb/home.korvale', selection: 'tok-home', collection: 'col-1', device_name: 'Shack', created_at: seconds(NOW), contacts: 1234 },
    ];
    await chooseKit();
    expect(screen.getByRole('status').textContent).toMatch(/^Kit for the collection with fingerprint ab12 cd34, saved 2026-06-01 \d\d:30\.$/);
    await click('Choose the backup folder…');
    expect(sent('find_backups')).toEqual([{ folder: 'tok-search' }]);
    expect(screen.getByText('Backup of 2026-06-15 12:00 · 1,234 QSOs · Shack')).toBeTruthy();
    await click('Recover log');
    expect(sent('restore_recovery')).toEqual([{ path: 'tok-kit', passphrase: 'twelve chars', name: 'My computer', backup: 'tok-home' }]);
    await settle();
    expect(document.querySelector('.app-shell')!.getAttribute('data-screen')).toBe('devices');
  });

  it('a folder with other logbooks only warns, and the restore goes without a backup', async () => {
    requests.find_backups = () => [
      { file: '/media/usb/other.korvale', selection: 'tok-other', collection: 'col-9', device_name: 'Club', created_at: 0, contacts: 1 },
    ];
    await chooseKit();
    await click('Choose the backup folder…');
    expect(screen.getByText('This folder holds no backup of this logbook.')).toBeTruthy();
    await click('Recover log');
    expect(sent('restore_recovery')).toEqual([{ path: 'tok-kit', passphrase: 'twelve chars', name: 'My computer', backup: null }]);
  });

  it('restores without a header when the inspection failed', async () => {
    requests.inspect_recovery = () => {
      throw 'recovery kit: unreadable header';
    };
    await show();
    fireEvent.click(screen.getByRole('radio', { name: /I am recovering a log/ }));
    await click('Choose the kit file…');
    expect(screen.queryByRole('button', { name: 'Choose the backup folder…' })).toBeNull();
    type('Kit passphrase', 'twelve chars');
    await click('Recover log');
    expect(sent('restore_recovery')).toHaveLength(1);
  });
});

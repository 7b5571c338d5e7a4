import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetBridgeForTest } from '../bridge';
import type { Snapshot } from '../bridge/snapshot';
import { reloadLanguageForTest } from '../i18n';
import { byRequestKind, fixture, installFakeShell, settle, type FakeShell, type Fixture, type Handler } from '../test-host';
import { AppShell } from './AppShell';
import { useSnapshotRunner } from './useSnapshotRunner';

const DEVICE = { id: 'dev-1', name: 'Shack', signing_key: 's', transport_key: 't' };
const PEER = { id: 'dev-2', name: 'Laptop', signing_key: 's2', transport_key: 't2' };

function snapshotWith(over: Fixture<Snapshot> = {}): Snapshot {
  return fixture<Snapshot>({
    collection: { collection: 'col-1' },
    device: DEVICE,
    devices: [{ device: DEVICE, address: null, internet_route: false, revoked: false, hidden: false, sync: null }],
    sync_preferences: { enabled: true, start_on_launch: false, lan: false, internet: false, retry_seconds: 300, version: 1 },
    counts: { active: 0, conflicts: 0, trash: 0, review: 0 },
    pairing: { open_seconds: null, pending: null },
    logbook: 'Home',
    listener: false,
    presets: [],
    ...over,
  });
}

let shell: FakeShell;
let requests: Record<string, Handler>;
let listeners: number[];

const sent = (kind: string) => shell.calls.filter((c) => c.command === 'desktop_request' && (c.args.request as { command: string }).command === kind);

function install() {
  listeners = [];
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    'plugin:event|listen': (args) => {
      if (args.event === 'korvale-changed') listeners.push(args.handler as number);
      return 7;
    },
    'plugin:event|unlisten': () => null,
    desktop_request: byRequestKind(() => requests),
  });
}

// The event client is a lazy chunk; loaded once here so that fake timers
// never wait on the module loader.
beforeAll(async () => {
  await import('../bridge/event');
});

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
  resetBridgeForTest();
  requests = { snapshot: () => snapshotWith(), check_update: () => ({ newer: false }) };
  install();
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.useRealTimers();
  localStorage.clear();
  sessionStorage.clear();
});

describe('snapshot refresh', () => {
  it('collapses change events 50 ms apart into one snapshot and one version step', async () => {
    // The decisions screen's reviews list reads again on every version step.
    sessionStorage.setItem('korvale.language.reopen', 'conflicts');
    reloadLanguageForTest();
    requests.reviews = () => ({});
    render(<AppShell />);
    await settle();
    expect(sent('snapshot')).toHaveLength(1);
    expect(sent('reviews')).toHaveLength(1);
    const changed = () => shell.emit(listeners[0], { event: 'korvale-changed', id: 7, payload: null });
    changed();
    await settle(50);
    changed();
    await settle(99);
    expect(sent('snapshot')).toHaveLength(1);
    await settle(1);
    expect(sent('snapshot')).toHaveLength(2);
    await settle(1000);
    expect(sent('snapshot')).toHaveLength(2);
    expect(sent('reviews')).toHaveLength(2);
  });

  it('takes a change of its own answered after its notice as that notice’s refresh; a notice after it reads again', async () => {
    const { result } = renderHook(() => useSnapshotRunner());
    await settle();
    const changed = () => shell.emit(listeners[0], { event: 'korvale-changed', id: 7, payload: null });
    const version = () => result.current.dataVersion;
    expect(sent('snapshot')).toHaveLength(1);
    // The notice of the page's own change comes just before its answer.
    changed();
    await settle(30);
    act(() => result.current.changedHere());
    await settle(1000);
    expect(version()).toBe(1);
    expect(sent('snapshot')).toHaveLength(2);
    // A notice after the answer is of another change.
    act(() => result.current.changedHere());
    await settle(30);
    changed();
    await settle(1000);
    expect(version()).toBe(3);
    expect(sent('snapshot')).toHaveLength(4);
    // Alone, either one reads once.
    changed();
    await settle(1000);
    act(() => result.current.changedHere());
    await settle(1000);
    expect(version()).toBe(5);
    expect(sent('snapshot')).toHaveLength(6);
  });

  it('drops a slow reply once a newer snapshot was asked for', async () => {
    let release: (s: Snapshot) => void = () => {};
    let first = true;
    requests.snapshot = () => {
      if (!first) return snapshotWith({ logbook: 'Newer' });
      first = false;
      return new Promise<Snapshot>((resolve) => (release = resolve));
    };
    render(<AppShell />);
    await settle();
    window.dispatchEvent(new Event('focus'));
    await settle(100);
    expect(screen.getByRole('button', { name: 'Log: Newer' })).toBeTruthy();
    release(snapshotWith({ logbook: 'Stale' }));
    await settle();
    expect(screen.getByRole('button', { name: 'Log: Newer' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Log: Stale' })).toBeNull();
  });

  it('reports a failed subscription and still reads the snapshot', async () => {
    shell.remove();
    shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: 'Home', active: true }],
      'plugin:event|listen': () => {
        throw 'no events here';
      },
      desktop_request: () => snapshotWith(),
    });
    render(<AppShell />);
    await settle();
    expect(screen.getByRole('alert').textContent).toContain('Change notifications are not working. no events here');
    expect(screen.getByRole('button', { name: 'Log: Home' })).toBeTruthy();
  });
});

describe('a logbook that cannot be opened', () => {
  // The back end words the text in the page's language; the page shows it
  // whole, with the way to look again.
  it.each([
    [
      'en',
      'Check again',
      "/data/logbooks/main/korvale.sqlite3 is not a korvale logbook file: it is another program's SQLite database. korvale leaves it as it is.",
    ],
    [
      'pl',
      'Sprawdź ponownie',
      '/data/logbooks/main/korvale.sqlite3 nie jest plikiem dziennika korvale: to baza danych SQLite innego programu. korvale jej nie zmienia.',
    ],
  ])('names the file in %s', async (language, again, text) => {
    localStorage.setItem('korvale.language', language);
    reloadLanguageForTest();
    requests.snapshot = () => {
      throw text;
    };
    render(<AppShell />);
    await settle();
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain(text);
    expect(screen.getByRole('button', { name: again })).toBeTruthy();
  });
});

describe('operation runner', () => {
  it('refuses a second operation while one runs, and sends nothing for it', async () => {
    let finish: () => void = () => {};
    const peer = { device: PEER, address: null, internet_route: false, revoked: false, hidden: false, sync: null };
    requests.snapshot = () => snapshotWith({ devices: [...snapshotWith().devices!, peer] });
    requests.network = () => new Promise((resolve) => (finish = () => resolve(null)));
    render(<AppShell />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: /^Sync: / }));
    fireEvent.click(screen.getByRole('switch', { name: /Local network/ }));
    await settle();
    fireEvent.click(screen.getByRole('switch', { name: /Internet/ }));
    await settle();
    expect(screen.getByRole('alert').textContent).toContain('The operation is already in progress.');
    expect(sent('network').map((c) => c.args.request)).toEqual([{ command: 'network', lan: true, internet: false }]);
    finish();
    await settle();
    fireEvent.click(screen.getByRole('switch', { name: /Internet/ }));
    await settle();
    expect(sent('network')).toHaveLength(2);
    expect(sent('network')[1].args.request).toEqual({ command: 'network', lan: false, internet: true });
  });

  it('keeps the result when the refresh after it fails, and says so', async () => {
    let snapshots = 0;
    requests.snapshot = () => {
      if (++snapshots > 1) throw 'store closed';
      return snapshotWith({
        devices: [...snapshotWith().devices!, { device: PEER, address: null, internet_route: false, revoked: false, hidden: false, sync: null }],
      });
    };
    requests.network = () => null;
    render(<AppShell />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: /^Sync: / }));
    fireEvent.click(screen.getByRole('switch', { name: /Internet/ }));
    await settle();
    expect(screen.getByRole('alert').textContent).toContain('Done, but the view could not be refreshed. store closed');
  });
});

describe('automatic sync', () => {
  const waitingPeer = (sync: unknown) =>
    snapshotWith({
      sync_preferences: { enabled: true, start_on_launch: false, lan: true, internet: false, retry_seconds: 300, version: 1 },
      devices: [
        { device: DEVICE, address: null, internet_route: false, revoked: false, hidden: false, sync: null },
        { device: PEER, address: '192.0.2.7:4000', internet_route: false, revoked: false, hidden: false, sync: sync as never },
      ],
    });

  it('starts 750 ms after a peer waits, and after a reply with no entries waits the retry interval', async () => {
    requests.snapshot = () => waitingPeer(null);
    requests.network = () => null;
    requests.sync = () => [];
    render(<AppShell />);
    await settle();
    // the station start (network) runs first through the runner
    await settle(749);
    expect(sent('sync')).toHaveLength(0);
    await settle(1);
    expect(sent('sync')).toHaveLength(1);
    await settle(299_000);
    expect(sent('sync')).toHaveLength(1);
    await settle(1_100);
    expect(sent('sync')).toHaveLength(2);
  });

  it('never runs on a revoked device, whose chip says so', async () => {
    const s = waitingPeer(null);
    s.devices![0].revoked = true;
    requests.snapshot = () => s;
    render(<AppShell />);
    await settle(5_000);
    expect(sent('sync')).toHaveLength(0);
    expect(sent('network')).toHaveLength(0);
    expect(screen.getByRole('button', { name: 'Sync: Device disconnected' })).toBeTruthy();
  });
});

describe('station services', () => {
  it('starts the enabled ones once, one after another, and the network last', async () => {
    requests.snapshot = () =>
      snapshotWith({
        sync_preferences: { enabled: false, start_on_launch: false, lan: true, internet: true, retry_seconds: 300, version: 1 },
        wsjtx: { preferences: { enabled: true, port: 2237 }, status: { listening: false } },
        rig: { preferences: { enabled: true }, status: { polling: true } },
        rotor: { preferences: { enabled: true }, status: { polling: false } },
      });
    for (const kind of ['wsjtx', 'rotor']) requests[kind] = () => null;
    requests.network = () => {
      throw 'port in use';
    };
    render(<AppShell />);
    await settle(500);
    const order = shell.calls
      .filter((c) => c.command === 'desktop_request')
      .map((c) => (c.args.request as { command: string }).command)
      // the work screen's own reads are not station services
      .filter((k) => !['snapshot', 'check_update', 'rows', 'vocabulary', 'contact_history'].includes(k));
    expect(order).toEqual(['wsjtx', 'rotor', 'network']);
    expect(sent('network')[0].args.request).toEqual({ command: 'network', lan: true, internet: true });
    // started without showing their failures
    expect(screen.queryByRole('alert')).toBeNull();
    window.dispatchEvent(new Event('focus'));
    await settle(500);
    expect(sent('wsjtx')).toHaveLength(1);
  });
});

describe('screens and shortcuts', () => {
  const key = (init: KeyboardEventInit) => act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, ...init })));
  const current = () => document.querySelector('.app-shell')!.getAttribute('data-screen');

  it('moves by Ctrl and digit codes, Ctrl+comma and the navigation', async () => {
    render(<AppShell />);
    await settle();
    expect(current()).toBe('praca');
    key({ key: '2', code: 'Digit2', ctrlKey: true });
    expect(current()).toBe('dziennik');
    key({ key: '"', code: 'Digit4', ctrlKey: true });
    expect(current()).toBe('spoty');
    key({ key: '!', code: 'Digit1', ctrlKey: true, shiftKey: true });
    expect(current()).toBe('spoty');
    key({ key: ',', code: 'Comma', ctrlKey: true });
    expect(current()).toBe('settings');
    fireEvent.click(screen.getByRole('button', { name: 'Devices' }));
    expect(current()).toBe('devices');
    expect(screen.getByRole('button', { name: 'Devices' }).getAttribute('aria-current')).toBe('page');
    key({ key: 'k', code: 'KeyK', ctrlKey: true, altKey: true });
    expect(screen.queryByRole('dialog', { name: 'Commands' })).toBeNull();
    key({ key: 'k', code: 'KeyK', ctrlKey: true });
    expect(screen.getByRole('dialog', { name: 'Commands' })).toBeTruthy();
    key({ key: '1', code: 'Digit1', ctrlKey: true });
    expect(current()).toBe('praca');
    // From the work screen too: a typed name and Enter go there.
    const palette = screen.getByRole('combobox', { name: 'Commands' });
    fireEvent.change(palette, { target: { value: 'settings' } });
    fireEvent.keyDown(palette, { key: 'Enter' });
    await settle();
    expect(screen.queryByRole('dialog', { name: 'Commands' })).toBeNull();
    expect(current()).toBe('settings');
  });

  it('reopens the screen a language switch asked for, and praca for anything else', async () => {
    sessionStorage.setItem('korvale.language.reopen', 'settings');
    reloadLanguageForTest();
    render(<AppShell />);
    await settle();
    expect(current()).toBe('settings');
    cleanup();
    sessionStorage.setItem('korvale.language.reopen', 'work');
    reloadLanguageForTest();
    render(<AppShell />);
    await settle();
    expect(current()).toBe('praca');
  });

  it('shows the welcome panel without a device and the way to pairing without a collection', async () => {
    requests.snapshot = () => snapshotWith({ device: null, collection: null, devices: [] });
    render(<AppShell />);
    await settle();
    expect(screen.getByRole('heading', { name: 'Welcome to korvale' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: /^Log:/ })).toBeNull();
    cleanup();
    requests.snapshot = () => snapshotWith({ collection: null });
    render(<AppShell />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Go to pairing' }));
    expect(current()).toBe('devices');
  });
});

import { afterEach, describe, expect, it } from 'vitest';

import type { DeviceEntry, Snapshot } from '../bridge/snapshot';
import { reloadLanguageForTest } from '../i18n';
import { fixture, type Fixture } from '../test-host';
import { filterCommands, type PaletteCommand } from './chrome/CommandPalette';
import { syncLabel } from './chrome/StatusBar';
import { automaticSyncDue, relativeDay, replacedDevices, syncFailed } from '../views/devices/standing';
import { matchesShortcut, shortcutLabel, SHORTCUTS } from '../components/shortcuts';

afterEach(() => {
  localStorage.clear();
  reloadLanguageForTest();
});

const press = (key: string, mods: Partial<Record<'ctrl' | 'meta' | 'alt' | 'shift', boolean>> = {}, code = '') => ({
  key,
  code,
  ctrlKey: !!mods.ctrl,
  metaKey: !!mods.meta,
  altKey: !!mods.alt,
  shiftKey: !!mods.shift,
});

describe('matchesShortcut', () => {
  const digit2 = { key: '2' };
  it.each([
    ['Ctrl+K elsewhere', press('k', { ctrl: true }), SHORTCUTS.palette, false, true],
    ['Ctrl+upper-case K', press('K', { ctrl: true }), SHORTCUTS.palette, false, true],
    ['Meta+K elsewhere', press('k', { meta: true }), SHORTCUTS.palette, false, false],
    ['Ctrl+Meta+K elsewhere', press('k', { ctrl: true, meta: true }), SHORTCUTS.palette, false, false],
    ['Ctrl+Alt+K', press('k', { ctrl: true, alt: true }), SHORTCUTS.palette, false, false],
    ['Cmd+K on Apple', press('k', { meta: true }), SHORTCUTS.palette, true, true],
    ['Ctrl+K on Apple', press('k', { ctrl: true }), SHORTCUTS.palette, true, false],
    ['Ctrl+Shift+S', press('S', { ctrl: true, shift: true }), SHORTCUTS.station, false, true],
    ['Ctrl+S without Shift', press('s', { ctrl: true }), SHORTCUTS.station, false, false],
    ['Ctrl+Shift+T is not the short path', press('T', { ctrl: true, shift: true }), SHORTCUTS.rotorShort, false, false],
    ['a digit by its key code on another layout', press('ě', { ctrl: true }, 'Digit2'), digit2, false, true],
    ['Ctrl+Shift+2', press('@', { ctrl: true, shift: true }, 'Digit2'), digit2, false, false],
    ['a letter never by code', press('x', { ctrl: true }, 'KeyK'), SHORTCUTS.palette, false, false],
  ])('%s', (_, event, shortcut, apple, expected) => {
    expect(matchesShortcut(event, shortcut, apple)).toBe(expected);
  });

  it('labels the keys for each platform', () => {
    expect(shortcutLabel(SHORTCUTS.station, false)).toBe('Ctrl+Shift+S');
    expect(shortcutLabel(SHORTCUTS.station, true)).toBe('⌘⇧S');
    expect(shortcutLabel(SHORTCUTS.settings, false)).toBe('Ctrl+,');
    expect(shortcutLabel({ key: '1' }, true)).toBe('⌘1');
  });
});

describe('palette filter', () => {
  const commands: PaletteCommand[] = [
    { id: 'go-praca', label: 'Operating', hint: 'Go to', run: () => {} },
    { id: 'go-dziennik', label: 'Log', hint: 'Go to', run: () => {} },
    { id: 'profile-1', label: 'Łódź field', hint: 'Work profile · SP5ABC', run: () => {} },
    { id: 'confirmations', label: 'Confirmations', hint: 'LoTW · eQSL · QRZ', run: () => {} },
  ];
  it.each([
    ['', ['go-praca', 'go-dziennik', 'profile-1', 'confirmations']],
    ['go', ['go-praca', 'go-dziennik']],
    ['  GO   log ', ['go-dziennik']],
    ['ŁÓDŹ sp5', ['profile-1']],
    ['lotw', ['confirmations']],
    ['go qrz', []],
  ])('%j', (query, ids) => {
    expect(filterCommands(commands, query).map((c) => c.id)).toEqual(ids);
  });
});

const device = (id: string) => ({ id, name: id.toUpperCase(), signing_key: '', transport_key: '' });
const row = (id: string, over: Partial<DeviceEntry> = {}): DeviceEntry => ({
  device: device(id),
  address: null,
  internet_route: false,
  revoked: false,
  hidden: false,
  sync: null,
  ...over,
});
const synced = (confirmed_at: number | null, pending = 0, ok = true, checked_at = confirmed_at ?? 10) => ({
  ok,
  checked_at,
  error: null,
  confirmed_at,
  pending,
});

describe('device standing', () => {
  it('takes the latest confirmed row at the same address as the replacement', () => {
    const rows = [
      row('old', { address: 'a:1', sync: synced(5) }),
      row('newer', { address: 'a:1', sync: synced(50) }),
      row('newest', { address: 'a:1', sync: synced(90) }),
      row('gone', { address: 'a:1', sync: synced(100), revoked: true }),
      row('elsewhere', { address: 'b:1', sync: synced(1) }),
    ];
    const replaced = replacedDevices(rows);
    expect([...replaced].map(([id, by]) => [id, by.device.id])).toEqual([
      ['old', 'newest'],
      ['newer', 'newest'],
    ]);
  });

  it.each([
    [null, false],
    [synced(null, 0, false, 0), false],
    [synced(null, 0, false, 20), true],
    [synced(30, 0, false, 20), false],
    [synced(30, 0, false, 30), true],
    [synced(30, 0, true, 40), false],
  ])('syncFailed(%j) is %s', (sync, expected) => {
    expect(syncFailed(sync)).toBe(expected);
  });

  it('says today, yesterday, days ago and the date', () => {
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    const now = new Date(2026, 5, 15, 12, 0);
    const at = (d: Date) => d.getTime() / 1000;
    expect(relativeDay(at(new Date(2026, 5, 15, 7, 5)), now)).toBe('today 07:05');
    expect(relativeDay(at(new Date(2026, 5, 14, 23, 59)), now)).toBe('yesterday');
    expect(relativeDay(at(new Date(2026, 4, 1, 8, 0)), now)).toBe('45 days ago');
    expect(relativeDay(at(new Date(2026, 0, 2, 8, 0)), now)).toBe('2026-01-02');
  });
});

describe('sync state', () => {
  const prefs = (over = {}) => ({ enabled: true, start_on_launch: false, lan: true, internet: false, retry_seconds: 300, version: 1, ...over });
  const snap = (peers: DeviceEntry[], over: Fixture<Snapshot> = {}): Snapshot =>
    fixture<Snapshot>({
      collection: { collection: 'c' },
      device: device('me'),
      devices: [row('me'), ...peers],
      sync_preferences: prefs(),
      ...over,
    });

  it.each([
    ['no peers', snap([]), false, false, 'Saved on this computer', 'muted'],
    ['revoked wins', snap([row('p')]), true, true, 'Device disconnected', 'muted'],
    ['syncing', snap([row('p')]), true, false, 'Synchronising…', 'busy'],
    ['routes off', snap([row('p')], { sync_preferences: prefs({ lan: false }) }), false, false, 'Sync off', 'muted'],
    ['all current', snap([row('p', { sync: synced(9) })]), false, false, 'All devices up to date', 'ok'],
    [
      'one waits, the replaced one is not counted',
      snap([
        row('p', { sync: synced(9, 2) }),
        row('q', { sync: synced(9) }),
        row('r', { address: 'x:1', sync: synced(1) }),
        row('s', { address: 'x:1', sync: synced(8) }),
      ]),
      false,
      false,
      'Up to date: 2 of 3',
      'amber',
    ],
  ])('%s', (_, snapshot, syncing, revoked, label, tone) => {
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    expect(syncLabel(snapshot, syncing, revoked)).toEqual({ label, tone });
  });

  it.each([
    ['a never-synced peer with an address', snap([row('p', { address: 'a:1' })]), true],
    ['a peer with pending changes', snap([row('p', { address: 'a:1', sync: synced(5, 3) })]), true],
    ['an up-to-date peer', snap([row('p', { address: 'a:1', sync: synced(5) })]), false],
    ['a peer without an address', snap([row('p')]), false],
    ['sync switched off', snap([row('p', { address: 'a:1' })], { sync_preferences: prefs({ enabled: false }) }), false],
    ['both routes off', snap([row('p', { address: 'a:1' })], { sync_preferences: prefs({ lan: false }) }), false],
    ['no collection', snap([row('p', { address: 'a:1' })], { collection: null }), false],
    [
      'only a replaced peer waits',
      snap([row('old', { address: 'a:1', sync: synced(1, 4) }), row('new', { address: 'a:1', sync: synced(9) })]),
      false,
    ],
  ])('automatic sync with %s: %s', (_, snapshot, due) => {
    expect(automaticSyncDue(snapshot)).toBe(due);
  });
});

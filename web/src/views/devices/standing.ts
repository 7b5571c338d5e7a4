// How the other devices of a logbook stand: which rows an entry at the same
// address has replaced, which ones wait for a sync, and the words for that.
import type { DeviceEntry, Snapshot, SyncCheck, SyncPreferences } from '../../bridge/snapshot';
import { defaultSyncPreferences, isDeviceRevoked } from '../../bridge';
import { plural, translate } from '../../i18n';
import { localDateTime, relativeDay } from '../shared/dates';

export { localDateTime, relativeDay };

// Device id → the row that took its place: a later confirmed row at the same
// address (a computer that was set up again).
export function replacedDevices(rows: readonly DeviceEntry[]): Map<string, DeviceEntry> {
  const confirmed = (r: DeviceEntry) => r.sync?.confirmed_at ?? 0;
  const result = new Map<string, DeviceEntry>();
  for (const row of rows) {
    if (row.revoked || !row.address) continue;
    const later = rows
      .filter((o) => o !== row && !o.revoked && o.address === row.address && confirmed(o) > confirmed(row))
      .sort((a, b) => confirmed(b) - confirmed(a));
    if (later.length > 0) result.set(row.device.id, later[0]);
  }
  return result;
}

export function syncFailed(sync: SyncCheck | null | undefined): boolean {
  return !!sync && sync.checked_at > 0 && sync.checked_at >= (sync.confirmed_at ?? 0) && !sync.ok;
}

export const isUpToDate = (sync: SyncCheck | null | undefined) => !!sync && sync.confirmed_at != null && sync.pending === 0;
export const needsSync = (sync: SyncCheck | null | undefined) => !sync || sync.confirmed_at == null || sync.pending > 0;

export type Tone = 'quiet' | 'self' | 'amber' | 'ok';

export function deviceStanding(sync: SyncCheck | null | undefined, self: boolean, revoked: boolean): { text: string; tone: Tone } {
  if (revoked) return { text: translate('Odłączone'), tone: 'quiet' };
  if (self) return { text: translate('To urządzenie'), tone: 'self' };
  if (sync?.confirmed_at != null && sync.pending > 0) {
    return { text: translate('{0} do przesłania', { 0: plural(sync.pending, 'wpis', 'wpisy', 'wpisów') }), tone: 'amber' };
  }
  if (sync?.confirmed_at != null) return { text: translate('Aktualne'), tone: 'ok' };
  return { text: translate('Czeka'), tone: 'amber' };
}

export function revokeWarningText(sync: SyncCheck | null | undefined): string {
  return sync?.confirmed_at != null
    ? translate(
        'Ostatnio potwierdzono, że ten komputer miał ten sam dziennik: {0}. Co zapisał po tym czasie, jest wyłącznie na nim i po odłączeniu zniknie z dziennika.',
        { 0: localDateTime(sync.confirmed_at) },
      )
    : translate('Nigdy nie potwierdzono wymiany z tym komputerem. Jeśli zapisano na nim jakiekolwiek łączności, odłączenie schowa je w dzienniku.');
}

// What the phone's scanner reads: the code, this computer's name and where
// to find it, form-encoded.
export function pairingUri(code: string, name: string, addresses: readonly string[]): string {
  const query = new URLSearchParams([['c', code], ['n', name], ...addresses.map((a) => ['a', a])]);
  return `korvale:pair?${query.toString()}`;
}

export function lastSyncText(sync: SyncCheck | null | undefined): string {
  return sync?.confirmed_at != null
    ? translate('Ostatnia synchronizacja: {0}', { 0: relativeDay(sync.confirmed_at) })
    : translate('Jeszcze nie zsynchronizowane');
}

export function syncPreferencesOf(snapshot: Snapshot | null | undefined): SyncPreferences {
  return snapshot?.sync_preferences ?? { ...defaultSyncPreferences };
}

// The rows of the other devices of this logbook that are still members.
export function peersOf(snapshot: Snapshot | null | undefined): DeviceEntry[] {
  const own = snapshot?.device?.id;
  return (snapshot?.devices ?? []).filter((d) => !d.revoked && d.device.id !== own);
}

// Whether a peer is waiting for an exchange that automatic sync should start.
export function automaticSyncDue(snapshot: Snapshot | null | undefined): boolean {
  if (!snapshot?.collection) return false;
  const prefs = syncPreferencesOf(snapshot);
  if (!prefs.enabled || !(prefs.lan || prefs.internet) || isDeviceRevoked(snapshot)) return false;
  const replaced = replacedDevices(snapshot.devices ?? []);
  return peersOf(snapshot).some((p) => !replaced.has(p.device.id) && !!p.address && needsSync(p.sync));
}

// The snapshot reply under the names the views use; the records are the
// back end's (generated/records.ts).
import type { DeviceStatus, PeerSyncStatus, Preset } from '../generated/records';

export type { LogCounts, PairingStatus, RigView, Snapshot, SyncPreferences, SyncResult, UpdateStatus } from '../generated/records';
export type DeviceEntry = DeviceStatus;
export type SyncCheck = PeerSyncStatus;
export type PresetView = Preset;

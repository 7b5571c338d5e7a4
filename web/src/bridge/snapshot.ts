// The snapshot reply as the views read it. Only the members some view reads
// are declared; the back end sends more.
import type { Device, Operating } from '../generated/records';

export interface SyncCheck {
  ok: boolean;
  checked_at: number;
  error: string | null;
  confirmed_at: number | null;
  pending: number;
}

export interface DeviceEntry {
  device: Device;
  address: string | null;
  internet_route: boolean;
  revoked: boolean;
  hidden: boolean;
  sync: SyncCheck | null;
}

export interface SyncPreferences {
  enabled: boolean;
  start_on_launch: boolean;
  lan: boolean;
  internet: boolean;
  retry_seconds: number;
  version: number;
}

export interface LogCounts {
  active: number;
  conflicts: number;
  trash: number;
  review?: number;
}

export interface PresetView {
  id: string;
  name: string;
  operating: Operating;
}

export interface StationView {
  preferences?: { enabled?: boolean } & Record<string, unknown>;
  status?: { listening?: boolean; polling?: boolean } & Record<string, unknown>;
}

// The radio as the rig worker reports it; the belt shows it.
export interface RigView {
  preferences?: { enabled?: boolean; tune?: boolean; host?: string; port?: number } & Record<string, unknown>;
  status?: {
    polling?: boolean;
    connected?: boolean;
    error?: string | null;
    frequency_hz?: number | null;
    rig_mode?: string | null;
    split?: boolean | null;
    split_tx_hz?: number | null;
    address?: string | null;
  };
  daemon?: { message?: string | null } | null;
}

export interface PairingStatus {
  open_seconds: number | null;
  pending: unknown;
}

export interface Snapshot {
  collection?: { collection: string } | null;
  device?: Device | null;
  devices?: DeviceEntry[];
  sync_preferences?: SyncPreferences;
  counts?: LogCounts;
  pairing?: PairingStatus;
  wsjtx?: StationView;
  rig?: RigView;
  rotor?: StationView;
  operating?: Operating;
  presets?: PresetView[];
  preset_places?: Record<string, string>;
  active_activity?: { id: string; name: string } | null;
  station_zones?: { cq: number; itu: number } | null;
  // installed award programs, as the entry line reads them
  programs?: { active?: boolean; signed?: { signer: string } | null; station_callsign?: string; digest?: string; rules: { name: string } }[];
  logbook?: string;
  listener?: boolean;
  // the first callbook account, which the work screen looks calls up with
  lookup?: { provider: string; username: string } | null;
  backup_warning?: string | null;
}

export interface UpdateStatus {
  newer?: boolean;
  latest?: string | null;
}

export interface SyncResult {
  device: string;
  ok: boolean;
  error?: string | null;
}

// What the shell gives the work screen.
import type { PresetView, Snapshot } from '../../bridge/snapshot';
import type { RotorView } from '../../generated/records';
import type { LookupAccount } from './context';
import type { RigView } from './equipment';
import type { Program } from './fields/fields';
import type { Operating } from './workLogic';

export interface WorkScreenProps {
  visible: boolean;
  // the screen `spoty` is shown
  spots?: boolean;
  collection: string;
  device: string;
  operating: Operating | undefined;
  presets: PresetView[];
  places: Record<string, string>;
  activity: { id: string; name: string } | null;
  deviceNames: Record<string, string>;
  rig?: RigView;
  rotor?: RotorView;
  listener: boolean;
  programs?: readonly Program[];
  stationZones?: { cq: number; itu: number } | null;
  // The callbook accounts in the order they are asked.
  lookups?: readonly LookupAccount[];
  busy: boolean;
  // This computer was disconnected from the shared log: nothing is saved here.
  revoked?: boolean;
  // Why this copy cannot write (its keys are missing), in the operator's language.
  writeBlocked?: string;
  version: number;
  onDirty: (dirty: boolean) => void;
  onLogged?: (call: string) => void;
  onOpenLog?: () => void;
  // a spot taken on the screen `spoty`
  onSpotTaken?: () => void;
  onOpen?: (id: string, call: string, search: string) => void;
  onShow?: (ids: string[], label: string, call: string) => void;
  // Opens the programs screen at the program of this key.
  onProgram?: (key: string) => void;
}

// The snapshot's word that this copy cannot write; empty when it can write.
export function writeBlockedOf(snapshot: Snapshot): string {
  return snapshot.write_blocked?.trim() ?? '';
}

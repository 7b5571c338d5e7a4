// The devices screen's state by concern, given once by DevicesScreen to its
// cards: the logbook's devices with the runner's state, and what the
// operator has open on the cards (typed addresses, the question before a
// disconnection, the unfolded details).
import type { Dispatch, SetStateAction } from 'react';

import type { Run } from '../../bridge';
import type { Snapshot } from '../../bridge/snapshot';
import { screenContext } from '../../hooks/screenContext';
import type { replacedDevices } from './standing';

export interface DevicesState {
  data: Snapshot;
  own: string | undefined;
  revoked: boolean;
  replaced: ReturnType<typeof replacedDevices>;
  automatic: boolean;
  busy: boolean;
  syncing: boolean;
  sync: () => void;
  // True when the request went through; its failure shows on the shell's line.
  send: (request: Parameters<Run>[0]) => Promise<boolean>;
}

export interface CardEdits {
  addresses: Record<string, string>;
  setAddresses: Dispatch<SetStateAction<Record<string, string>>>;
  confirming: string | null;
  setConfirming: (id: string | null) => void;
  unfolded: ReadonlySet<string>;
  unfold: (id: string, open: boolean) => void;
}

export const [DevicesProvider, useDevices] = screenContext<DevicesState>('the devices');
export const [CardEditsProvider, useCardEdits] = screenContext<CardEdits>('the device cards');

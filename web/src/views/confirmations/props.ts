// What the confirmations dialog gives its service tabs.
import type { ContactSelection } from '../../generated/records';

// The contacts a tab works on: `ids` are the selection's contact ids, empty
// for a filter.
export interface ConfirmationScope {
  selection: ContactSelection;
  count: number;
  ids: readonly string[];
}

export interface ServiceTabProps {
  scope?: ConfirmationScope;
  // Closes the dialog and shows the settings screen.
  onSettings: () => void;
}

export interface QrzTabProps extends ServiceTabProps {
  // Own callsigns of the ticked rows: upper case, distinct, none empty.
  ownCalls: readonly string[];
}

export type ServiceTab = 'lotw' | 'eqsl' | 'qrz';
export type ConfirmationsTab = 'manual' | ServiceTab | 'file';

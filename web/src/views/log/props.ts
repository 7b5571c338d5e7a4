// What the shell gives the log screen.
import type { QsoView } from '../../bridge';
import type { LogPage } from '../../bridge/log';
import type { PresetView } from '../../bridge/snapshot';
import type { ContactSelection } from '../../generated/records';
import type { ProgramInfo } from './layout';

export interface LogScreenProps {
  page: LogPage;
  version: number;
  busy: boolean;
  preferenceKey?: string;
  listener?: boolean;
  myGrid?: string;
  presets?: PresetView[];
  programs?: ProgramInfo[];
  trashCount?: number;
  devices?: Record<string, string>;
  initialSearch?: string;
  focus?: { ids: string[]; label: string } | null;
  onFocusClear?: () => void;
  // A contact to open, asked for by another screen; found by its id even
  // when it is not on the page the table shows.
  selected?: string | null;
  // Where closing the correction panel leads back to, shown in its banner.
  back?: { call: string; search: string } | null;
  // `next`: another row chosen meanwhile is opened in its place.
  onPanelClosed?: (next: boolean) => void;
  // A move waits for the open panel: the panel asks about its changes.
  closeRequested?: boolean;
  onKeepEditing?: () => void;
  // What is open that holds an edit, whenever that changes.
  onPanel?: (open: 'correction' | 'editor' | null) => void;
  onEditorClosed?: (saved: boolean) => void;
  // Another row chosen while a panel is open: the way back no longer holds.
  onOtherRow?: () => void;
  // A change of this screen's own made outside the operation runner (an
  // import) has been answered: the shell reads what shows the log again.
  onChanged?: () => void;
  onTrash?: () => void;
  onTrashed?: (ids: string[]) => void;
  onConfirm?: (rows: QsoView[], what: { selection: ContactSelection; count: number }) => void;
  onConfirmations?: () => void;
  onPackages?: () => void;
  equipment?: { rigs: readonly string[]; antennas: readonly string[] };
}

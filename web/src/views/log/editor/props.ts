// What the contact editor takes from its caller.
import type { ReactNode } from 'react';

import type { Contact } from '../../../bridge';
import type { ProgramInfo } from '../layout';

export interface QsoEditorProps {
  initial: Contact;
  base?: Contact;
  programs?: readonly ProgramInfo[];
  title?: string;
  busy: boolean;
  onSave: (contact: Contact) => Promise<unknown>;
  onCancel: () => void;
  closeRequested?: boolean;
  onKeepEditing?: () => void;
  saveLabel?: string;
  compact?: boolean;
  cancelLabel?: string;
  beforeFooter?: ReactNode;
  footerStart?: ReactNode;
  beside?: readonly string[];
  equipment?: { rigs: readonly string[]; antennas: readonly string[] };
  onConfirm?: () => void;
  focusField?: boolean;
}

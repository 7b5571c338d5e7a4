// Stand-ins for the screens that come later. The work screen's stand-in
// already reads its stored records at start, so a record that cannot be
// read stops it the way the real screen will.
import { useState } from 'react';

import { translate } from '../../i18n';
import { readDraft, readPendingEntry } from '../notices/storedRecords';

export function ScreenPlaceholder() {
  return (
    <section className="panel placeholder">
      <p className="hint">{translate('Ten widok nie jest jeszcze dostępny w tej wersji.')}</p>
    </section>
  );
}

export function WorkScreen(props: { visible: boolean; collection: string; device: string; onDirty: (dirty: boolean) => void }) {
  // Read once when the screen is created, as the entry line will be.
  const [stored] = useState(() => readPendingEntry(props.collection, props.device) ?? readDraft(props.collection, props.device));
  void props.onDirty;
  if (!props.visible) return null;
  return (
    <section className="panel work-screen" data-stored={stored ? 'yes' : 'no'}>
      <p className="hint">{translate('Ten widok nie jest jeszcze dostępny w tej wersji.')}</p>
    </section>
  );
}

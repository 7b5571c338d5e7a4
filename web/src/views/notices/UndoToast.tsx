// The transient notice at the bottom of the window, with an optional undo.
import { useEffect, useState } from 'react';

import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';

export interface UndoValue {
  text: string;
  undo?: () => Promise<unknown>;
}

export function UndoToast(props: { undo: UndoValue | null; onClose: () => void }) {
  const [shown, setShown] = useState<UndoValue | null>(props.undo);
  const [given, setGiven] = useState(props.undo);
  const { busy: running, perform } = useOperation();
  const { onClose } = props;

  // A new notice replaces the one shown, the "restored" text included.
  if (given !== props.undo) {
    setGiven(props.undo);
    setShown(props.undo);
  }

  useEffect(() => {
    if (!shown || running) return;
    const timer = setTimeout(onClose, shown.undo ? 8000 : 3500);
    return () => clearTimeout(timer);
  }, [shown, running, onClose]);

  if (!shown) return null;
  const undo = async () => {
    if (!shown.undo) return;
    const { undo } = shown;
    // A failed undo takes the notice away.
    await perform(
      async () => {
        await undo();
        setShown({ text: translate('Przywrócono.') });
      },
      { report: () => onClose() },
    );
  };
  return (
    <div className="undo-toast" role="status">
      <span>{shown.text}</span>
      {shown.undo && (
        <button type="button" disabled={running} onClick={() => void undo()}>
          {translate('Cofnij')}
        </button>
      )}
      <button type="button" className="quiet" aria-label={translate('Zamknij')} onClick={onClose}>
        ×
      </button>
    </div>
  );
}

// A modal dialog placed in the document body. Escape calls onClose; the
// focus goes back to where it was when the dialog closes.
import { useEffect, useId, useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

import { useLatest } from '../hooks/latest';
import { translate } from '../i18n';

export function ModalDialog(props: { title: string; children: ReactNode; onClose: () => void; className?: string; bare?: boolean }) {
  const ref = useRef<HTMLDialogElement>(null);
  const onClose = useLatest(props.onClose);
  const titleId = useId();

  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    const opener = document.activeElement as HTMLElement | null;
    if (typeof dialog.showModal === 'function') {
      try {
        dialog.showModal();
      } catch {
        dialog.setAttribute('open', '');
      }
    } else dialog.setAttribute('open', '');
    const cancel = (e: Event) => {
      e.preventDefault();
      onClose.current();
    };
    dialog.addEventListener('cancel', cancel);
    return () => {
      dialog.removeEventListener('cancel', cancel);
      if (typeof dialog.close === 'function' && dialog.open) dialog.close();
      if (opener && document.contains(opener)) opener.focus();
    };
  }, [onClose]);

  const classes = ['workspace-modal', props.bare ? 'bare' : '', props.className ?? ''].filter(Boolean).join(' ');
  return createPortal(
    <dialog ref={ref} className={classes} aria-labelledby={titleId}>
      <header className="modal-header">
        <h2 id={titleId}>{props.title}</h2>
        <button type="button" className="quiet modal-close" aria-label={translate('Zamknij okno')} onClick={() => onClose.current()}>
          ×
        </button>
      </header>
      <div className="modal-content">{props.children}</div>
    </dialog>,
    document.body,
  );
}

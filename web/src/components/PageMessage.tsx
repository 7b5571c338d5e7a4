// The message line above a screen: an error is announced as an alert, a
// success or a notice as a status; a close button appears where the message
// may be dismissed.
import type { ReactNode } from 'react';

import { translate } from '../i18n';

export function PageMessage(props: {
  tone: 'error' | 'success' | 'notice';
  children: ReactNode;
  action?: ReactNode;
  onClose?: () => void;
  className?: string;
}) {
  const error = props.tone === 'error';
  return (
    <div className={['page-message', props.tone, props.className].filter(Boolean).join(' ')} role={error ? 'alert' : 'status'}>
      {props.children}
      {props.action}
      {props.onClose && (
        <button
          type="button"
          className="quiet"
          aria-label={error ? translate('Zamknij komunikat o błędzie') : translate('Zamknij komunikat')}
          onClick={props.onClose}
        >
          ×
        </button>
      )}
    </div>
  );
}

// Shown while a freshly added logbook is not set up: the way back to each
// other logbook.
import { useState } from 'react';

import { errorText, switchLogbook, type LogbookEntry } from '../../bridge';
import { translate } from '../../i18n';

export function LogbookReturnPanel(props: { logbooks: readonly LogbookEntry[]; busy: boolean; choose?: (id: string) => Promise<void> }) {
  const choose = props.choose ?? switchLogbook;
  const [switching, setSwitching] = useState(false);
  const [error, setError] = useState('');
  const back = async (id: string) => {
    setSwitching(true);
    setError('');
    try {
      await choose(id);
    } catch (e) {
      setError(errorText(e));
      setSwitching(false);
    }
  };
  return (
    <section className="panel logbook-return">
      <p>
        <strong>{translate('Kolejny dziennik na tym komputerze.')}</strong>{' '}
        {translate(
          'Ma własne urządzenia i synchronizację; Twoje dotychczasowe dzienniki zostają, jak są. Jeśli się rozmyślisz, wróć — ten nowy zniknie.',
        )}
      </p>
      <div className="modal-actions">
        {props.logbooks.map((l) => (
          <button key={l.id} type="button" disabled={props.busy || switching} onClick={() => void back(l.id)}>
            {translate('← Wróć do: {0}', { 0: l.name ?? '' })}
          </button>
        ))}
      </div>
      {error && (
        <p className="warning" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}

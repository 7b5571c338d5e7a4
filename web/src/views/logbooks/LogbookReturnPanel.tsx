// Shown while a freshly added logbook is not set up: the way back to each
// other logbook.
import { switchLogbook, type LogbookEntry } from '../../bridge';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';

export function LogbookReturnPanel(props: { logbooks: readonly LogbookEntry[]; busy: boolean; choose?: (id: string) => Promise<void> }) {
  const choose = props.choose ?? switchLogbook;
  // The panel goes once the switch is made; until then it offers nothing more.
  const { busy: switching, error, perform } = useOperation();
  const back = (id: string) => perform(() => choose(id), { keepBusy: true });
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

// Keeps a rendering failure of one screen from taking the window down. A
// stored record that cannot be read is shown with its text, to copy, and is
// removed only after the operator confirms.
import { Component, useState, type ErrorInfo, type ReactNode } from 'react';

import { translate } from '../../i18n';
import { removeStoredKeys, writeStorage } from '../../storage';
import { StoredRecordError } from '../shared/storedRecords';

export const TABLE_KEY_PREFIX = 'korvale.table';

// Removes the log table's saved views and nothing else.
export function removeTableViews(): void {
  removeStoredKeys('local', TABLE_KEY_PREFIX);
}

function StoredRecordRepair(props: { error: StoredRecordError; onDiscarded: () => void }) {
  const [confirming, setConfirming] = useState(false);
  const [copy, setCopy] = useState<'' | 'done' | 'refused'>('');
  const pending = props.error.kind === 'pending';
  const copyText = async () => {
    try {
      await navigator.clipboard.writeText(props.error.raw);
      setCopy('done');
    } catch {
      setCopy('refused');
    }
  };
  const label = translate('Treść zapisanego wpisu');
  return (
    <div className="stored-record">
      <h3>{pending ? translate('Niezapisana łączność jest nieczytelna') : translate('Szkic wpisu jest nieczytelny')}</h3>
      <p>
        {pending
          ? translate('To może być łączność, która nie trafiła jeszcze do dziennika. Skopiuj jej treść, zanim ją odrzucisz.')
          : translate('Szkic wpisu z ekranu Praca nie daje się odczytać. Skopiuj jego treść, jeśli jest Ci potrzebna.')}
      </p>
      <textarea className="mono" readOnly rows={4} aria-label={label} value={props.error.raw} onFocus={(e) => e.currentTarget.select()} />
      <div className="modal-actions">
        <button type="button" onClick={() => void copyText()}>
          {translate('Kopiuj treść')}
        </button>
        {!confirming && (
          <button type="button" className="danger subtle" onClick={() => setConfirming(true)}>
            {translate('Odrzuć wpis…')}
          </button>
        )}
        <span role="status">
          {copy === 'done' && translate('Skopiowano.')}
          {copy === 'refused' && translate('Nie udało się skopiować — zaznacz treść powyżej i skopiuj ją sam.')}
        </span>
      </div>
      {confirming && (
        <div className="confirm" role="group" aria-label={translate('Odrzucenie wpisu')}>
          <p className="warning">{translate('Wpis zniknie z tego komputera na zawsze. Tego nie da się cofnąć.')}</p>
          <button
            type="button"
            className="danger"
            onClick={() => {
              writeStorage('local', props.error.key, null);
              props.onDiscarded();
            }}
          >
            {translate('Odrzuć na zawsze')}
          </button>
          <button type="button" onClick={() => setConfirming(false)}>
            {translate('Anuluj')}
          </button>
        </div>
      )}
    </div>
  );
}

interface State {
  error: unknown;
}

export class ScreenErrorBoundary extends Component<{ reset: string; children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error ?? new Error('') };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(error, info.componentStack);
  }

  componentDidUpdate(previous: { reset: string }): void {
    if (previous.reset !== this.props.reset && this.state.error) this.setState({ error: null });
  }

  private clear = () => this.setState({ error: null });

  render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    const message = error instanceof Error ? error.message : String(error);
    return (
      <section className="panel screen-error" role="alert">
        <h2>{translate('Tego ekranu nie udało się wyświetlić')}</h2>
        <p>
          {translate(
            'Dziennik i łączności są bezpieczne — to błąd wyświetlania. Jeśli pojawił się po zmianie widoku tabeli, przywróć widok domyślny.',
          )}
        </p>
        <pre className="mono">{message}</pre>
        {error instanceof StoredRecordError && <StoredRecordRepair error={error} onDiscarded={this.clear} />}
        <div className="modal-actions">
          <button type="button" onClick={this.clear}>
            {translate('Spróbuj ponownie')}
          </button>
          <button
            type="button"
            onClick={() => {
              removeTableViews();
              this.clear();
            }}
          >
            {translate('Przywróć domyślny widok tabeli')}
          </button>
        </div>
      </section>
    );
  }
}

// The contacts handed over by Enter that wait to be saved, beside the entry
// line: which they are and why they wait, with the way on.
import { translate } from '../../i18n';

export interface Waiting {
  // Their calls, the first one next.
  calls: readonly string[];
  // Why they wait: the back end's refusal, or the page's readiness hint
  // (empty once the page can save).
  why: string;
  // The page stopped them (its readiness hint is said here, not under the line).
  page: boolean;
  // The page can save now.
  ready: boolean;
  disabled: boolean;
  onSave: () => void;
  onEdit: () => void;
}

// Given only while contacts wait.
export function WaitingContacts({ waiting }: { waiting: Waiting }) {
  const { calls, why, ready, disabled } = waiting;
  return (
    <div className="waiting" id="entry-waiting" role="alert">
      <p>
        <strong>{translate('Czeka na zapis: {0}.', { 0: calls.join(', ') })}</strong>{' '}
        {why ? `${why} ${translate('Po poprawieniu naciśnij Enter.')}` : translate('Przyczyna usunięta — naciśnij Enter, żeby zapisać.')}
      </p>
      <div className="waiting-actions">
        <button type="button" className="quiet" disabled={disabled || !ready} onClick={waiting.onSave}>
          {translate('Zapisz oczekujące')}
        </button>
        <button type="button" className="quiet" disabled={disabled} onClick={waiting.onEdit}>
          {translate('Popraw {0}', { 0: calls[0] })}
        </button>
      </div>
    </div>
  );
}

// The contacts handed over by Enter that wait to be saved, beside the entry
// line: each with what it will be saved with and why it waits, and the
// ways on; and the entries set aside, which return only when taken back.
import { translate } from '../../i18n';

export interface WaitingItem {
  key: string;
  call: string;
  // Its start, band, mode, frequency and station as it will be saved.
  savedWith: string;
  // Why this one waits, when it is its own reason.
  why: string;
  // Its start lies far ahead and waits for the operator's word.
  ahead: boolean;
}

export interface Waiting {
  items: readonly WaitingItem[];
  // Why they all wait: the back end's refusal, or the page's readiness hint
  // (empty once the page can save).
  why: string;
  // The page stopped them (its readiness hint is said here, not under the line).
  page: boolean;
  // The page can save now.
  ready: boolean;
  disabled: boolean;
  onSave: () => void;
  onEdit: (key: string) => void;
  onConfirmAhead: (key: string) => void;
}

// Given only while contacts wait.
export function WaitingContacts({ waiting }: { waiting: Waiting }) {
  const { items, why, ready, disabled } = waiting;
  return (
    <div className="waiting" id="entry-waiting" role="alert">
      <p>
        <strong>{translate('Czeka na zapis: {0}.', { 0: items.map((i) => i.call).join(', ') })}</strong>{' '}
        {why
          ? `${why} ${translate('Po poprawieniu naciśnij Enter.')}`
          : !items.some((i) => i.why) && translate('Przyczyna usunięta — naciśnij Enter, żeby zapisać.')}
      </p>
      <ul className="waiting-list">
        {items.map((i) => (
          <li key={i.key}>
            <strong className="mono">{i.call}</strong> <span className="saved-with">{i.savedWith}</span>
            {i.why && <span className="why"> — {i.why}</span>}
            {i.ahead && (
              <button type="button" className="quiet" disabled={disabled} onClick={() => waiting.onConfirmAhead(i.key)}>
                {translate('Zapisz z tą datą')}
              </button>
            )}
            <button type="button" className="quiet" disabled={disabled} onClick={() => waiting.onEdit(i.key)}>
              {translate('Popraw {0}', { 0: i.call })}
            </button>
          </li>
        ))}
      </ul>
      <div className="waiting-actions">
        <button type="button" className="quiet" disabled={disabled || !ready} onClick={waiting.onSave}>
          {translate('Zapisz oczekujące')}
        </button>
      </div>
    </div>
  );
}

export interface HeldItem {
  key: string;
  call: string;
}

// What the line held when a contact came back into it.
export function HeldEntries({ held, disabled, onTakeBack }: { held: readonly HeldItem[]; disabled: boolean; onTakeBack: (key: string) => void }) {
  return (
    <div className="hint held" role="status">
      <span>{translate('Odłożone: {0}.', { 0: held.map((h) => h.call).join(', ') })}</span>
      {held.map((h) => (
        <button key={h.key} type="button" className="quiet" disabled={disabled} onClick={() => onTakeBack(h.key)}>
          {translate('Wróć do {0}', { 0: h.call })}
        </button>
      ))}
    </div>
  );
}

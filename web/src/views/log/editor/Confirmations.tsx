// The confirmations of one contact in the editor: the received states of
// the card, LoTW and eQSL, the own card, what korvale learns elsewhere, the
// QSL manager and the way to the confirmations dialog.
import { Fragment, type ReactNode } from 'react';

import { translate } from '../../../i18n';
import { sentChoice, sentPatch } from '../editing';
import { isConfirmed, routeText, sentText } from '../facts';

const RECEIVED: ReadonlyArray<readonly [string, string, string]> = [
  ['QSL_RCVD', 'Q', 'Karta QSL'],
  ['LOTW_QSL_RCVD', 'L', 'LoTW'],
  ['EQSL_QSL_RCVD', 'e', 'eQSL'],
];

// The note beside a received status other than Y and N.
function statusNote(value: string): string {
  switch (value) {
    case 'V':
      return translate('zweryfikowana');
    case 'R':
      return translate('zażądano');
    case 'I':
      return translate('nieważna');
    default:
      return value;
  }
}

export function Confirmations(props: {
  fields: Readonly<Record<string, string>>;
  marked: (label: string) => boolean;
  beside?: readonly string[];
  busy: boolean;
  unsaved: boolean;
  onConfirm?: () => void;
  onFields: (patch: Record<string, string>) => void;
}) {
  const { fields } = props;
  const value = (name: string) => (fields[name] ?? '').trim().toUpperCase();
  const sent = sentChoice(fields);
  const sentVia = value('QSL_SENT_VIA');
  const routeIn = value('QSL_RCVD_VIA');
  const row = (mark: string, lit: boolean, name: string, changed: boolean, body: ReactNode, className = '') => (
    <li className={`confirmation-row${className}${changed ? ' is-changed' : ''}`}>
      <span className={`confirm-mark${lit ? ' lit' : ''}`} aria-hidden="true">
        {mark}
      </span>
      <span className="confirm-name">{name}</span>
      {body}
    </li>
  );
  return (
    <div className="confirmations">
      <ul aria-label={translate('Potwierdzenia tej łączności')}>
        {RECEIVED.map(([field, mark, label]) => {
          const status = value(field);
          const on = isConfirmed(status);
          const card = field === 'QSL_RCVD';
          const caption = translate(card ? 'otrzymana' : 'potwierdzona');
          const name = translate(label);
          return (
            <Fragment key={field}>
              {row(
                mark,
                on,
                name,
                props.marked(name),
                <>
                  <label className="confirm-check">
                    <input
                      type="checkbox"
                      checked={on}
                      aria-label={`${name}: ${caption}`}
                      onChange={(e) =>
                        props.onFields(e.currentTarget.checked ? { [field]: 'Y' } : card ? { [field]: 'N', QSL_RCVD_VIA: '' } : { [field]: 'N' })
                      }
                    />
                    {caption}
                  </label>
                  {status && status !== 'Y' && status !== 'N' && (
                    <span className="hint">{card ? `(${statusNote(status)})` : statusNote(status)}</span>
                  )}
                  {card && on && (
                    <label className="confirm-route">
                      <span>{translate('Karta otrzymana przez')}</span>
                      <select value={routeIn} onChange={(e) => props.onFields({ QSL_RCVD_VIA: e.currentTarget.value })}>
                        <option value="">—</option>
                        <option value="B">{translate('biuro')}</option>
                        <option value="D">direct</option>
                        {routeIn && routeIn !== 'B' && routeIn !== 'D' && <option value={routeIn}>{routeText(routeIn)}</option>}
                      </select>
                    </label>
                  )}
                </>,
              )}
              {card &&
                row(
                  '',
                  sent === 'Y' || sent === 'YB' || sent === 'YD',
                  translate('Moja karta'),
                  props.marked(translate('Moja karta QSL')),
                  <select
                    aria-label={translate('Moja karta QSL')}
                    value={sent}
                    onChange={(e) => props.onFields(sentPatch(e.currentTarget.value, fields))}
                  >
                    <option value={sent ? 'N' : ''}>{translate('Nie wysłana')}</option>
                    <option value="Q">{translate('Do wysłania')}</option>
                    <option value="YB">{translate('Wysłana przez biuro')}</option>
                    <option value="YD">{translate('Wysłana direct')}</option>
                    {sent === 'Y' && <option value="Y">{sentVia ? `${translate('Wysłana')} · ${routeText(sentVia)}` : translate('Wysłana')}</option>}
                    {sent && !['N', 'Q', 'Y', 'YB', 'YD'].includes(sent) && <option value={sent}>{sentText(sent)}</option>}
                  </select>,
                  ' sent',
                )}
            </Fragment>
          );
        })}
        {props.beside &&
          (
            [
              ['R', 'QRZ', 'QRZ', translate('ustala korvale z QRZ')],
              ['P', translate('Plik QSL'), 'Plik', translate('ustala korvale z pliku QSL')],
            ] as const
          ).map(([mark, name, tag, note]) => {
            const has = props.beside!.includes(tag);
            return (
              <Fragment key={tag}>
                {row(
                  mark,
                  has,
                  name,
                  false,
                  <>
                    <span>{has ? translate('potwierdzona') : '—'}</span>
                    <span className="hint">{note}</span>
                  </>,
                  ' learned',
                )}
              </Fragment>
            );
          })}
      </ul>
      <label className={`edit-field${props.marked('QSL via') ? ' is-changed' : ''}`}>
        <span>QSL via</span>
        <input
          name="QSL_VIA"
          className="mono"
          maxLength={64}
          value={fields.QSL_VIA ?? ''}
          onChange={(e) => props.onFields({ QSL_VIA: e.currentTarget.value.toUpperCase() })}
        />
      </label>
      {props.onConfirm && (
        <button
          type="button"
          disabled={props.busy || props.unsaved}
          title={props.unsaved ? translate('Najpierw zapisz zmiany.') : undefined}
          onClick={props.onConfirm}
        >
          {translate('Potwierdzenia…')}
        </button>
      )}
    </div>
  );
}

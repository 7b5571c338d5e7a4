// The record dialog's parts: the versions of a contact in conflict, its
// signed history and its stored facts by section.
import type { Contact } from '../../bridge';
import { translate } from '../../i18n';
import { factKey, sectionTitle, type Fact, type HistoryEntry, type Section } from './facts';

// A stored time to the minute, as the record shows it.
export const when = (t: string) => `${t.slice(0, 16).replace('T', ' ')}`;

export type Version = { head: string; author: string; contact: Contact | null | undefined; facts: Map<string, Fact> };

// The versions of a contact in conflict side by side, on the facts where they differ.
export function ConflictTable(props: { versions: Version[]; differing: string[]; busy: boolean; onEdit: (contact: Contact) => void }) {
  const { versions, differing } = props;
  return (
    <table className="conflict-table">
      <thead>
        <tr>
          <th />
          {versions.map((v, i) => (
            <th key={v.head} scope="col">
              {translate('Wersja')} {i + 1}
              <br />
              <span className="hint">
                {translate('urządzenie')} {v.author.slice(0, 8)}
              </span>
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {differing.length === 0 ? (
          <tr>
            <td colSpan={versions.length + 1}>{translate('Wersje mają tę samą treść.')}</td>
          </tr>
        ) : (
          differing.map((k) => (
            <tr key={k}>
              <th scope="row">{versions.find((v) => v.facts.has(k))?.facts.get(k)?.label}</th>
              {versions.map((v) => (
                <td key={v.head}>{v.facts.get(k)?.value ?? '—'}</td>
              ))}
            </tr>
          ))
        )}
        <tr>
          <td />
          {versions.map((v) => (
            <td key={v.head}>
              {v.contact ? (
                <button type="button" disabled={props.busy} onClick={() => props.onEdit(v.contact!)}>
                  {translate('Wybierz tę wersję')}
                </button>
              ) : (
                translate('Usunięto wpis')
              )}
            </td>
          ))}
        </tr>
      </tbody>
    </table>
  );
}

// The signed changes of a contact, each version offered to edit or restore.
export function RecordHistory(props: {
  entries: HistoryEntry[] | null;
  error: string;
  id: string;
  offers: (qso: Contact) => boolean;
  restoring: boolean;
  busy: boolean;
  onEdit: (contact: Contact) => void;
}) {
  const { entries, error, restoring } = props;
  return (
    <details className="history" open={restoring}>
      <summary>
        {translate('Historia zmian')} ({entries?.length ?? 0})
      </summary>
      {error && <p className="error">{error}</p>}
      {!entries && !error && <p className="hint">{translate('Wczytywanie historii…')}</p>}
      <ul>
        {(entries ?? []).map((e) => {
          const offer = e.qso && props.offers(e.qso);
          return (
            <li key={e.event.event_id}>
              <span className="mono">{when(e.event.timestamp)} UTC</span> {e.what} · {translate('urządzenie')} {e.event.device_id.slice(0, 8)}
              {offer && (
                <button type="button" disabled={props.busy} onClick={() => props.onEdit(e.qso!)}>
                  {restoring ? translate('Przywróć tę wersję') : translate('Użyj tej wersji')}
                </button>
              )}
            </li>
          );
        })}
      </ul>
      <p className="hint">
        {translate('Identyfikator wpisu')} <span className="mono">{props.id}</span>
      </p>
    </details>
  );
}

export function RecordFacts(props: { facts: Fact[] }) {
  const shown = props.facts.filter((f) => !f.headline && !f.redundant);
  const of = (s: Section) => shown.filter((f) => f.section === s);
  const list = (s: Section) =>
    of(s).length > 0 && (
      <section className="facts">
        <h3>{sectionTitle(s)}</h3>
        <dl>
          {of(s).map((f) => (
            <div key={factKey(f)}>
              <dt>{f.label}</dt>
              <dd>{f.value}</dd>
            </div>
          ))}
        </dl>
      </section>
    );
  const note = of('note')[0];
  const other = of('other');
  return (
    <div className="record-facts">
      {list('remote')}
      {list('contact')}
      {note && (
        <section className="facts">
          <h3>{sectionTitle('note')}</h3>
          <p>{note.value}</p>
        </section>
      )}
      {of('confirmations').length > 0 ? (
        list('confirmations')
      ) : (
        <section className="facts">
          <h3>{sectionTitle('confirmations')}</h3>
          <p className="hint">{translate('Brak zapisanych potwierdzeń')}</p>
        </section>
      )}
      {list('station')}
      {other.length > 0 && (
        <details>
          <summary>
            {sectionTitle('other')} ({other.length})
          </summary>
          <dl>
            {other.map((f) => (
              <div key={factKey(f)}>
                <dt>{f.label}</dt>
                <dd>{f.value}</dd>
              </div>
            ))}
          </dl>
        </details>
      )}
    </div>
  );
}

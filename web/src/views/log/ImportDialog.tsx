// Imports an ADIF file or a Cabrillo log chosen in the system's open
// dialog: dry runs first (text encoding, own callsign for records without
// one, work profile), then the import with the back end's progress.
import { useCallback, useEffect, useRef, useState } from 'react';

import { desktopRequest, errorText, type ReplyOf } from '../../bridge';
import type { PresetView } from '../../bridge/snapshot';
import { ModalDialog } from '../../components/ModalDialog';
import { formatNumber, plural, translate } from '../../i18n';
import { ChangeProgressBar, useChangeProgress } from './progress';
import { fileName } from './rules';
import { upperCaseInput } from '../shared/upperCase';

export const IMPORT_ENCODINGS: ReadonlyArray<readonly [string, string]> = [
  ['windows-1250', 'Windows-1250 — Europa Środkowa, polski'],
  ['iso-8859-2', 'ISO-8859-2 — Latin-2'],
  ['windows-1252', 'Windows-1252 — Europa Zachodnia'],
  ['windows-1257', 'Windows-1257 — kraje bałtyckie'],
  ['windows-1251', 'Windows-1251 — cyrylica'],
];

export { progressValue } from './progress';

export type ImportReport = ReplyOf<'import_adif'>;

type FieldNotes = NonNullable<ImportReport['trimmed']>;

// "record 3 OPERATOR, record 7 CALL…": the first places, and an ellipsis
// when there are more.
function places(notes: FieldNotes): string {
  const listed = notes.examples.map((n) => translate('rekord {0} {1}', { 0: formatNumber(n.record), 1: n.field })).join(', ');
  return notes.count > notes.examples.length ? `${listed}…` : listed;
}

// What the reading mended rather than refused, so that nothing changes
// without the operator hearing of it.
function Mended({ report }: { report: ImportReport }) {
  const lines: string[] = [];
  if (report.ends_dated)
    lines.push(
      translate('Koniec łączności bez daty końca przyjęto z dnia rozpoczęcia (lub następnego, gdy łączność trwała przez północ): {0}.', {
        0: contacts(report.ends_dated),
      }),
    );
  if (report.trimmed?.count)
    lines.push(`${translate('Usunięte odstępy wokół znaków: {0}', { 0: formatNumber(report.trimmed.count) })} (${places(report.trimmed)})`);
  if (report.left_out?.count)
    lines.push(`${translate('Pominięte pola o nazwach spoza ADIF: {0}', { 0: formatNumber(report.left_out.count) })} (${places(report.left_out)})`);
  if (lines.length === 0) return null;
  return (
    <ul className="hint mended">
      {lines.map((line) => (
        <li key={line}>{line}</li>
      ))}
    </ul>
  );
}

const contacts = (n: number) => plural(n, 'łączność', 'łączności', 'łączności');

// eslint-disable-next-line max-lines-per-function -- not yet split into parts
export function ImportDialog(props: {
  path: string;
  suggested?: string;
  presets: readonly PresetView[];
  onDone: (added: number) => void;
  onClose: () => void;
}) {
  const [owner, setOwner] = useState('');
  const [encoding, setEncoding] = useState('');
  const [profile, setProfile] = useState('');
  const [report, setReport] = useState<ImportReport | null>(null);
  const [final, setFinal] = useState<ImportReport | null>(null);
  const [busy, setBusy] = useState(false);
  const [importing, setImporting] = useState(false);
  const { progress, bar, reset: resetProgress } = useChangeProgress();
  const [error, setError] = useState('');
  const busyRef = useRef(false);
  const ownerInput = useRef<HTMLInputElement>(null);

  const send = useCallback(
    (dryRun: boolean, who: string, enc: string, activity: string) =>
      desktopRequest({
        command: 'import_adif',
        path: props.path,
        station_callsign: who.trim(),
        dry_run: dryRun,
        encoding: enc,
        ...(activity ? { activity } : {}),
      }),
    [props.path],
  );

  const dryRun = useCallback(
    async (who: string, enc: string, activity: string) => {
      busyRef.current = true;
      setBusy(true);
      setError('');
      try {
        let r = await send(true, who, enc, activity);
        if (r.needs_encoding && !enc) {
          setEncoding('windows-1250');
          r = await send(true, who, 'windows-1250', activity);
        }
        setReport(r);
      } catch (e) {
        setError(errorText(e));
      } finally {
        busyRef.current = false;
        setBusy(false);
      }
    },
    [send],
  );

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- another file's dry run starts without the last file's report
    setReport(null);
    setEncoding('');
    void dryRun('', '', '');
  }, [dryRun]);

  const runImport = async () => {
    busyRef.current = true;
    setBusy(true);
    setImporting(true);
    setError('');
    resetProgress();
    try {
      const r = await send(false, owner, encoding, profile);
      setFinal(r);
      props.onDone(r.added);
    } catch (e) {
      setError(errorText(e));
    } finally {
      busyRef.current = false;
      setBusy(false);
      setImporting(false);
    }
  };

  // The question sits low in a long report, under the sticky actions: when
  // it appears it is brought into view and takes the focus.
  const asksOwner = !final && (report?.unowned ?? 0) > 0;
  useEffect(() => {
    const input = ownerInput.current;
    if (!asksOwner || !input) return;
    input.focus({ preventScroll: true });
    input.form?.scrollIntoView?.({ block: 'nearest' });
  }, [asksOwner]);

  const cabrillo = /\.(cbr|log)$/i.test(props.path);
  const title = cabrillo ? translate('Import Cabrillo') : translate('Import ADIF');
  const close = () => !busyRef.current && props.onClose();
  const skipped = report?.skipped ?? [];
  const tooBig = report?.room != null && report.added > report.room;
  const unreadable = !report && !!error;
  const encodingFailed = !!encoding && !report && !!error;
  const noRecords = !!report && !report.needs_encoding && report.added + report.duplicates + skipped.length === 0;
  const encodingChoice = (
    <label>
      {translate('Kodowanie pliku')}{' '}
      <select
        value={encoding}
        disabled={busy}
        onChange={(e) => {
          const enc = e.currentTarget.value;
          setEncoding(enc);
          void dryRun(owner, enc, profile);
        }}
      >
        {IMPORT_ENCODINGS.map(([value, label]) => (
          <option key={value} value={value}>
            {translate(label)}
          </option>
        ))}
      </select>
    </label>
  );

  return (
    <ModalDialog title={title} onClose={close} className="import-dialog">
      <p className="mono">{fileName(props.path) || props.path}</p>
      {final ? (
        <>
          <p role="status">
            {translate('Zaimportowano')} {contacts(final.added)}.
            {final.completed > 0 && ` ${translate('Uzupełnione z profilu: {0}.', { 0: formatNumber(final.completed) })}`}
          </p>
          <div className="modal-actions">
            <button type="button" className="primary" onClick={props.onClose}>
              {translate('Gotowe')}
            </button>
          </div>
        </>
      ) : (
        <>
          {!report && !error && <p className="hint">{translate('Sprawdzanie pliku…')}</p>}
          {/* A file the chosen code page cannot read keeps the choice, so that another can be tried; the box says
              in the interface language what the back end's text would say again. */}
          {encodingFailed ? (
            <section className="encoding-box" role="alert">
              <p>{translate('Nie da się odczytać pliku w kodowaniu {0}. Wybierz inne kodowanie.', { 0: encoding })}</p>
              {encodingChoice}
            </section>
          ) : (
            error && (
              <p className="error" role="alert">
                {error}
              </p>
            )
          )}
          {report && (
            <>
              {encoding && (
                <section className="encoding-box">
                  <p>
                    {translate(
                      'Plik nie jest zapisany w UTF-8. Programy pod Windows, np. MixW, zapisują go w kodowaniu narodowym — sprawdź, czy litery poniżej wyglądają dobrze.',
                    )}
                  </p>
                  {encodingChoice}
                  {report.samples?.length ? (
                    <>
                      <h3>{translate('Przykłady z pliku')}</h3>
                      <ul className="samples">
                        {report.samples.map((s, i) => (
                          <li key={i}>{s}</li>
                        ))}
                      </ul>
                    </>
                  ) : (
                    <p className="hint">{translate('W rekordach nie ma liter spoza ASCII, więc kodowanie niczego nie zmieni.')}</p>
                  )}
                </section>
              )}
              <dl className="import-summary">
                <div>
                  <dt>{translate('Nowe')}</dt>
                  <dd>{formatNumber(report.added)}</dd>
                </div>
                <div>
                  <dt>{translate('Już w dzienniku')}</dt>
                  <dd>{formatNumber(report.duplicates)}</dd>
                </div>
                <div className={skipped.length > 0 ? 'warning' : undefined}>
                  <dt>{translate('Do sprawdzenia')}</dt>
                  <dd>{formatNumber(skipped.length)}</dd>
                </div>
              </dl>
              {noRecords && <p role="status">{translate('W pliku nie ma żadnych rekordów, więc nie ma czego importować.')}</p>}
              <Mended report={report} />
              {/* added contacts were counted under their own calls, so stations is there */}
              {report.added > 0 && report.stations!.length > 0 && (
                <p>
                  {translate('Własny znak')}{' '}
                  {report.stations!.map(([call, n]) => (report.stations!.length > 1 ? `${call} ${formatNumber(n)}` : call)).join(' · ')}
                </p>
              )}
              {report.unowned > 0 ? (
                <form
                  className="owner"
                  onSubmit={(e) => {
                    e.preventDefault();
                    if (!busy && owner.trim()) void dryRun(owner, encoding, profile);
                  }}
                >
                  <p>
                    {plural(report.unowned, 'rekord nie mówi', 'rekordy nie mówią', 'rekordów nie mówi')}
                    {translate(', czyj to dziennik. Podaj znak, pod którym pracowałeś.')}
                  </p>
                  <input
                    ref={ownerInput}
                    aria-label={translate('Znak stacji dla rekordów bez znaku')}
                    maxLength={32}
                    placeholder={props.suggested || 'SP5ABC'}
                    value={owner}
                    onChange={(e) => setOwner(upperCaseInput(e))}
                  />
                  <button type="submit" disabled={busy || !owner.trim()}>
                    {translate('Uwzględnij')}
                  </button>
                </form>
              ) : (
                skipped.some((s) => s.reason) && (
                  <details>
                    <summary>
                      {translate('Nie da się odczytać:')} {formatNumber(skipped.length)}
                    </summary>
                    <ul>
                      {skipped
                        .filter((s) => s.reason)
                        .slice(0, 5)
                        .map((s) => (
                          <li key={s.record}>
                            {translate('Rekord')} {s.record}
                            {s.call?.trim() ? ` (${s.call.trim()})` : ''}: {s.reason}
                          </li>
                        ))}
                    </ul>
                  </details>
                )
              )}
              {tooBig && (
                <p className="error" role="alert">
                  {translate('Dziennik pomieści jeszcze {0}, a plik ma {1} nowych, więc tego pliku nie da się zaimportować w całości.', {
                    0: contacts(report.room ?? 0),
                    1: formatNumber(report.added),
                  })}
                </p>
              )}
              {props.presets.length > 0 && (
                <label className="field">
                  {translate('Profil pracy')}{' '}
                  <select
                    value={profile}
                    disabled={busy}
                    onChange={(e) => {
                      const id = e.currentTarget.value;
                      setProfile(id);
                      void dryRun(owner, encoding, id);
                    }}
                  >
                    <option value="">{translate('— bez profilu —')}</option>
                    {props.presets.map((p) => (
                      <option key={p.id} value={p.id}>
                        {p.name}
                      </option>
                    ))}
                  </select>
                </label>
              )}
              {profile && (
                <p className="hint">
                  {report.completed > 0
                    ? translate(
                        'Łączności z pliku dostaną ten profil jako etykietę, a {0} — to, czego plik nie mówi o Twojej stacji: lokator, referencje, moc, sprzęt. To, co jest w pliku, zostaje.',
                        { 0: contacts(report.completed) },
                      )
                    : translate(
                        'Łączności z pliku dostaną ten profil jako etykietę i to, czego plik nie mówi o Twojej stacji: lokator, referencje, moc, sprzęt. To, co jest w pliku, zostaje.',
                      )}
                </p>
              )}
            </>
          )}
          {!unreadable && (
            <p className="hint">
              {translate('Łączność już zapisaną w dzienniku (ten sam znak, własny znak, pasmo, emisja i chwila rozpoczęcia) pomijamy.')}
            </p>
          )}
          {importing ? (
            <ChangeProgressBar progress={progress} bar={bar} />
          ) : (
            <div className="modal-actions">
              <button type="button" disabled={busy} onClick={props.onClose}>
                {translate('Anuluj')}
              </button>
              {/* A file that could not be read has nothing to import, not "nothing new". */}
              {!unreadable && (
                <button type="button" className="primary" disabled={busy || !report || report.added === 0 || tooBig} onClick={() => void runImport()}>
                  {!report || report.added === 0 ? translate('Nic nowego do importu') : translate('Importuj {0}', { 0: contacts(report.added) })}
                </button>
              )}
            </div>
          )}
        </>
      )}
    </ModalDialog>
  );
}

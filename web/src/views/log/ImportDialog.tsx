// Imports an ADIF file or a Cabrillo log chosen in the system's open
// dialog: dry runs first (text encoding, own callsign for records without
// one, work profile), then the import with the back end's progress.
import { useEffect, useRef, type ReactNode, type RefObject } from 'react';

import type { PresetView } from '../../bridge/snapshot';
import { ModalDialog } from '../../components/ModalDialog';
import { formatNumber, plural, translate } from '../../i18n';
import { ChangeProgressBar } from './progress';
import { fileName } from './logLogic';
import { upperCaseInput } from '../shared/upperCase';
import { useImport, type ImportReport } from './useImport';

export const IMPORT_ENCODINGS: ReadonlyArray<readonly [string, string]> = [
  ['windows-1250', 'Windows-1250 — Europa Środkowa, polski'],
  ['iso-8859-2', 'ISO-8859-2 — Latin-2'],
  ['windows-1252', 'Windows-1252 — Europa Zachodnia'],
  ['windows-1257', 'Windows-1257 — kraje bałtyckie'],
  ['windows-1251', 'Windows-1251 — cyrylica'],
];

export { progressValue } from './progress';

export type { ImportReport } from './useImport';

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

export function ImportDialog(props: {
  path: string;
  suggested?: string;
  // The result of an import that ended while the dialog was gone.
  shown?: ImportReport;
  presets: readonly PresetView[];
  onDone: (added: number) => void;
  onClose: () => void;
}) {
  const run = useImport(props.path, props.shown);
  const { report, final, error, encoding } = run;
  const ownerInput = useRef<HTMLInputElement>(null);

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
  const close = () => !run.running() && props.onClose();
  const unreadable = !report && !!error;
  const encodingFailed = !!encoding && !report && !!error;
  const encodingChoice = <EncodingChoice run={run} />;

  return (
    <ModalDialog title={title} onClose={close} className="import-dialog">
      <p className="mono">{fileName(props.path) || props.path}</p>
      {final ? (
        <ImportDone final={final} onClose={props.onClose} />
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
            <DryRunReport
              run={run}
              report={report}
              encodingChoice={encodingChoice}
              ownerInput={ownerInput}
              presets={props.presets}
              suggested={props.suggested}
            />
          )}
          {!unreadable && (
            <p className="hint">
              {translate('Łączność już zapisaną w dzienniku (ten sam znak, własny znak, pasmo, emisja i chwila rozpoczęcia) pomijamy.')}
            </p>
          )}
          {run.importing ? (
            <ChangeProgressBar progress={run.progress} bar={run.bar} />
          ) : (
            <div className="modal-actions">
              <button type="button" disabled={run.busy} onClick={props.onClose}>
                {translate('Anuluj')}
              </button>
              {/* A file that could not be read has nothing to import, not "nothing new". */}
              {!unreadable && (
                <button
                  type="button"
                  className="primary"
                  disabled={run.busy || !report || report.added === 0 || tooBig(report)}
                  onClick={() => void run.runImport(props.onDone)}
                >
                  {importLabel(run.checking ? null : report)}
                </button>
              )}
            </div>
          )}
        </>
      )}
    </ModalDialog>
  );
}

type ImportRun = ReturnType<typeof useImport>;

// Until a dry run has answered, the button says it is counting: "nothing
// new" would be a verdict on a file not yet read.
function importLabel(report: ImportReport | null): string {
  if (!report) return translate('Liczenie…');
  return report.added === 0 ? translate('Nic nowego do importu') : translate('Importuj {0}', { 0: contacts(report.added) });
}

const tooBig = (report: ImportReport | null) => report?.room != null && report.added > report.room;

function ImportDone({ final, onClose }: { final: ImportReport; onClose: () => void }) {
  return (
    <>
      <p role="status">
        {translate('Zaimportowano')} {contacts(final.added)}.
        {final.completed > 0 && ` ${translate('Uzupełnione z profilu: {0}.', { 0: formatNumber(final.completed) })}`}
      </p>
      <div className="modal-actions">
        <button type="button" className="primary" onClick={onClose}>
          {translate('Gotowe')}
        </button>
      </div>
    </>
  );
}

function EncodingChoice({ run }: { run: ImportRun }) {
  return (
    <label>
      {translate('Kodowanie pliku')}{' '}
      <select
        value={run.encoding}
        disabled={run.busy}
        onChange={(e) => {
          const enc = e.currentTarget.value;
          run.setEncoding(enc);
          void run.dryRun(run.owner, enc, run.profile);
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
}

// What a dry run found, and the questions it leaves.
function DryRunReport(props: {
  run: ImportRun;
  report: ImportReport;
  encodingChoice: ReactNode;
  ownerInput: RefObject<HTMLInputElement | null>;
  presets: readonly PresetView[];
  suggested?: string;
}) {
  const { run, report } = props;
  const skipped = report.skipped ?? [];
  const noRecords = !report.needs_encoding && report.added + report.duplicates + skipped.length === 0;
  return (
    <>
      {run.encoding && <EncodingBox report={report} encodingChoice={props.encodingChoice} />}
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
        <OwnerQuestion run={run} report={report} ownerInput={props.ownerInput} suggested={props.suggested} />
      ) : (
        <Unreadable skipped={skipped} />
      )}
      {tooBig(report) && (
        <p className="error" role="alert">
          {translate('Dziennik pomieści jeszcze {0}, a plik ma {1} nowych, więc tego pliku nie da się zaimportować w całości.', {
            0: contacts(report.room ?? 0),
            1: formatNumber(report.added),
          })}
        </p>
      )}
      {props.presets.length > 0 && <ProfileChoice run={run} presets={props.presets} />}
      {run.profile && (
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
  );
}

function EncodingBox({ report, encodingChoice }: { report: ImportReport; encodingChoice: ReactNode }) {
  return (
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
  );
}

interface OwnerQuestionProps {
  run: ImportRun;
  report: ImportReport;
  ownerInput: RefObject<HTMLInputElement | null>;
  suggested?: string;
}

function OwnerQuestion({ run, report, ownerInput, suggested }: OwnerQuestionProps) {
  return (
    <form
      className="owner"
      onSubmit={(e) => {
        e.preventDefault();
        if (!run.busy && run.owner.trim()) void run.dryRun(run.owner, run.encoding, run.profile);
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
        placeholder={suggested || 'SP5ABC'}
        value={run.owner}
        onChange={(e) => run.setOwner(upperCaseInput(e))}
      />
      <button type="submit" disabled={run.busy || !run.owner.trim()}>
        {translate('Uwzględnij')}
      </button>
    </form>
  );
}

// The first records that could not be read, with the reason of each.
function Unreadable({ skipped }: { skipped: NonNullable<ImportReport['skipped']> }) {
  if (!skipped.some((s) => s.reason)) return null;
  return (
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
  );
}

function ProfileChoice({ run, presets }: { run: ImportRun; presets: readonly PresetView[] }) {
  return (
    <label className="field">
      {translate('Profil pracy')}{' '}
      <select
        value={run.profile}
        disabled={run.busy}
        onChange={(e) => {
          const id = e.currentTarget.value;
          run.setProfile(id);
          void run.dryRun(run.owner, run.encoding, id);
        }}
      >
        <option value="">{translate('— bez profilu —')}</option>
        {presets.map((p) => (
          <option key={p.id} value={p.id}>
            {p.name}
          </option>
        ))}
      </select>
    </label>
  );
}

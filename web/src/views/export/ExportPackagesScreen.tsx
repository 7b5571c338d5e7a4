// The export packages screen: a recipe cuts the log into ADIF files, the
// back end checks them against the recipe's required fields and shows the
// package, and the save writes it into a new folder chosen in the system
// dialog.
import { useMemo, useState } from 'react';

import './export.css';

import { savePackage } from '../../bridge';
import type { PresetView } from '../../bridge/snapshot';
import type { Manifest } from '../../generated/records';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { formatNumber, plural, translate } from '../../i18n';
import { upperCaseInput } from '../shared/upperCase';
import {
  canPrepare,
  issueLine,
  leftOutOfPackage,
  parseUtcInput,
  prepareArgs,
  recipeChoices,
  requiredText,
  SHOWN_ISSUES,
  withChoice,
  type ExportForm,
  type ExportProgram,
} from './exportLogic';

export interface ExportPackagesScreenProps {
  programs: readonly ExportProgram[];
  profiles: readonly PresetView[];
  busy: boolean;
}

const EMPTY_FORM: ExportForm = { choice: 'station', rulesText: '', recipeId: '', publisher: '', station: '', activity: '', from: '', to: '' };

export function ExportPackagesScreen({ programs, profiles, busy }: ExportPackagesScreenProps) {
  const run = useRun();
  const [form, setForm] = useState<ExportForm>(EMPTY_FORM);
  const [preview, setPreview] = useState<Manifest | null>(null);
  const [saved, setSaved] = useState<string | null>(null);
  const { error, setError, perform } = useOperation();
  const choices = useMemo(() => recipeChoices(programs), [programs]);
  const choice = choices.find((c) => c.value === form.choice);
  const program = form.choice.startsWith('program:');
  const [signature, setSignature] = useState(choice?.pack?.signature);
  // A program whose signature changed under the preview makes it stale.
  if (choice?.pack?.signature !== signature) {
    setSignature(choice?.pack?.signature);
    setPreview(null);
    setSaved(null);
  }

  const edit = (next: ExportForm) => {
    setForm(next);
    setPreview(null);
    setSaved(null);
    setError('');
  };
  const set = (patch: Partial<ExportForm>) => edit({ ...form, ...patch });
  const fromInvalid = parseUtcInput(form.from) === undefined;
  const toInvalid = parseUtcInput(form.to) === undefined;

  // Neither holds the screen: the busy flag is the shell's.
  const check = async () => {
    setPreview(null);
    setSaved(null);
    await perform(async () => setPreview(await run({ command: 'prepare_export', ...prepareArgs(form, choice) }, false)), { idle: true });
  };
  const save = async () => {
    if (!preview) return;
    await perform(
      async () => {
        const reply = await savePackage(preview.id);
        if (reply) setSaved(reply.directory);
      },
      { idle: true },
    );
  };

  return (
    <section className="panel export-packages" aria-labelledby="export-heading">
      <h2 id="export-heading">{translate('Paczka eksportowa')}</h2>
      <fieldset className="export-form" disabled={busy}>
        <label>
          {translate('Podział plików')}
          <select value={form.choice} onChange={(e) => edit(withChoice(form, e.currentTarget.value, choices))}>
            {choices.map((c) => (
              <option key={c.value} value={c.value}>
                {c.label}
              </option>
            ))}
          </select>
        </label>
        {form.choice === 'reference' && <p className="hint">{translate('Szablon podziału plików. Nie sprawdza zasad zaliczenia POTA.')}</p>}
        {program && choice?.required && <p className="hint">{requiredText(choice.required)}</p>}
        {(form.choice === 'custom' || form.choice === 'signed') && (
          <>
            <label className="wide">
              {form.choice === 'custom' ? translate('Definicja YAML') : translate('Podpisana koperta JSON')}
              <textarea
                rows={12}
                maxLength={65536}
                spellCheck={false}
                value={form.rulesText}
                onChange={(e) => set({ rulesText: e.currentTarget.value })}
              />
            </label>
            <label>
              {translate('Id przepisu eksportu')}
              <input maxLength={64} value={form.recipeId} onChange={(e) => set({ recipeId: e.currentTarget.value })} />
            </label>
            {form.choice === 'signed' && (
              <label>
                {translate('Zaufany klucz wydawcy')}
                <input maxLength={64} spellCheck={false} value={form.publisher} onChange={(e) => set({ publisher: e.currentTarget.value })} />
              </label>
            )}
          </>
        )}
        <label>
          {translate('Znak nadawany do eksportu')}
          <input
            maxLength={32}
            placeholder={translate('Wszystkie znaki')}
            value={form.station}
            onChange={(e) => set({ station: upperCaseInput(e) })}
          />
        </label>
        <label className="activity">
          {translate('Aktywność')}
          <select value={form.activity} onChange={(e) => set({ activity: e.currentTarget.value })}>
            <option value="">{translate('Wszystkie aktywności i wcześniejsze wpisy')}</option>
            {profiles.map((p) => (
              <option key={p.id} value={p.id}>
                {`${p.name} · ${p.operating.station_callsign}`}
              </option>
            ))}
          </select>
        </label>
        <label>
          {translate('Od · UTC')}
          <input
            placeholder={translate('np. {0}', { 0: '2026-09-01 00:00' })}
            aria-invalid={fromInvalid}
            value={form.from}
            onChange={(e) => set({ from: e.currentTarget.value })}
          />
        </label>
        <label>
          {translate('Do · UTC, bez tej chwili')}
          <input
            placeholder={translate('np. {0}', { 0: '2026-09-30 23:59' })}
            aria-invalid={toInvalid}
            value={form.to}
            onChange={(e) => set({ to: e.currentTarget.value })}
          />
        </label>
        {(fromInvalid || toInvalid) && (
          <p className="hint invalid">{translate('Wpisz datę jako RRRR-MM-DD, z godziną UTC albo bez: 2026-09-01 12:00.')}</p>
        )}
        <div className="actions">
          <button type="button" className="primary" disabled={!canPrepare(form, choice)} onClick={() => void check()}>
            {translate('Sprawdź zawartość paczki')}
          </button>
        </div>
      </fieldset>
      {error && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
      {preview && <ExportPreview preview={preview} signed={form.choice === 'signed'} busy={busy} saved={saved} onSave={() => void save()} />}
    </section>
  );
}

// What the package would hold: its contacts and files, what keeps it from
// being written, and where the rules came from.
function ExportPreview(props: { preview: Manifest; signed: boolean; busy: boolean; saved: string | null; onSave: () => void }) {
  const { preview, signed, busy, saved, onSave } = props;
  return (
    <div className="export-preview">
      <h3>{`${formatNumber(preview.sources.length)} QSO · ${plural(preview.files.length, 'plik ADIF', 'pliki ADIF', 'plików ADIF')}`}</h3>
      <p>
        {`${translate('Poza paczką:')} ${formatNumber(leftOutOfPackage(preview))}. `}
        {preview.ready ? translate('Gotowe do zapisania.') : translate('Popraw wskazane wpisy lub wybierz inny zakres.')}
      </p>
      {preview.issues.length > 0 && (
        <>
          <h4>{`${translate('Do poprawienia:')} ${preview.issues.length}`}</h4>
          <ul className="export-issues">
            {preview.issues.slice(0, SHOWN_ISSUES).map((issue, i) => (
              <li key={`${issue.id}-${i}`}>{issueLine(issue)}</li>
            ))}
          </ul>
        </>
      )}
      {preview.files.length > 0 && (
        <ul className="export-files">
          {preview.files.map((f) => (
            <li key={f.name}>{`${f.group.join(' · ')} — ${f.records} QSO`}</li>
          ))}
        </ul>
      )}
      <details>
        <summary>{translate('Wersja i źródło reguł')}</summary>
        <p>{signed ? translate('Podpis wydawcy zweryfikowany.') : translate('Lokalnie wybrana definicja reguł.')}</p>
        <p className="digest">{preview.rule_digest}</p>
        <p>{`${translate('Podgląd:')} ${preview.created_at}`}</p>
      </details>
      <div className="actions">
        <button type="button" className="primary" disabled={busy || !preview.ready || saved !== null} onClick={onSave}>
          {translate('Zapisz paczkę…')}
        </button>
      </div>
      {saved !== null && (
        <p className="success" role="status">
          {`${translate('Zapisano paczkę w')} ${saved}${translate('. Pliki są gotowe do przekazania.')}`}
        </p>
      )}
    </div>
  );
}

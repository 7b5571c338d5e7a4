// The programs screen: the library of the logbook's award, activation and
// contest programs on the left, the selected program's result, fields and
// rules on the right, and the dialog that adds programs.
import { useCallback, useState } from 'react';

import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { formatNumber, plural, translate } from '../../i18n';
import { AddProgramDialog } from './AddProgramDialog';
import { ProgramDetail } from './ProgramDetail';
import { ProgramIcon } from './ProgramIcon';
import {
  creditCounts,
  DOWNLOAD_SITE,
  hasUpdate,
  KINDS,
  kindLabel,
  mergeInstalled,
  needsConfirmations,
  programKey,
  programKind,
  programShown,
  rowState,
  rowSubtitle,
  type DetailTab,
  type Program,
  type ProgramWithResult,
  type LibraryFilter,
} from './programs';
import { usePrograms } from './usePrograms';
import type { LogLink } from './ProgramResult';
import './programs.css';

export interface ProgramsScreenProps {
  busy: boolean;
  version: number;
  initialKey?: string | null;
  onExport: () => void;
  onShowContacts: LogLink;
}

export function ProgramsScreen(props: ProgramsScreenProps) {
  const { busy } = props;
  const run = useRun();
  const [chosenKey, setChosenKey] = useState<string | null>(props.initialKey ?? null);
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<LibraryFilter>('all');
  const [tab, setTab] = useState<DetailTab>('result');
  const [notice, setNotice] = useState('');
  const [dialogOpen, setDialogOpen] = useState(false);
  const [removing, setRemoving] = useState(false);
  const [catalogStatus, setCatalogStatus] = useState<{ text: string; bad: boolean } | null>(null);
  const library = usePrograms(run, props.version, chosenKey);
  const { list, setList, published, setPublished, evaluating } = library;

  const programs = list ?? [];
  const shown = programs.filter((p) => programShown(p, search, filter));
  const selected = shown.find((p) => programKey(p) === chosenKey) ?? shown[0];
  const updates = published.programs.filter(hasUpdate);

  const choose = (p: ProgramWithResult) => {
    setChosenKey(programKey(p));
    setRemoving(false);
    setCatalogStatus(null);
    library.setError('');
    setTab('result');
  };

  // The library's error line is the one usePrograms keeps; the actions hand
  // their failures to it.
  const { perform } = useOperation();
  const act = (action: () => Promise<unknown>) => perform(action, { idle: true, report: library.setError });

  const merge = useCallback(
    (installed: Program) => {
      setList((l) => mergeInstalled(l ?? [], installed));
      setPublished((p) => ({
        ...p,
        programs: p.programs.map((e) => (e.id === installed.rules.id ? { ...e, installed: Math.max(e.installed ?? 0, installed.rules.version) } : e)),
      }));
    },
    [setList, setPublished],
  );

  const { setActive, remove } = programActions(run, setList, setNotice, () => setRemoving(false), act);

  const addPublished = async (file: string): Promise<Program> => {
    const before = programs.find((p) => published.programs.some((e) => e.file === file && e.id === p.rules.id));
    const installed = await run({ command: 'add_published_program', file }, false);
    merge(installed);
    setNotice(
      before
        ? translate('„{0}” zaktualizowany do wersji {1}.', { 0: installed.rules.name, 1: installed.rules.version })
        : translate('Dodano „{0}”. Włącz go, aby pokazać jego pola w Dzienniku.', { 0: installed.rules.name }),
    );
    return installed;
  };

  const groups = KINDS.map((kind) => ({ kind, rows: shown.filter((p) => programKind(p) === kind) })).filter((g) => g.rows.length > 0);

  return (
    <div className="programs-screen">
      <section className="panel programs-library" aria-labelledby="programs-heading">
        <LibraryHead
          programs={programs.length}
          shown={shown.length}
          error={library.error && !dialogOpen ? library.error : ''}
          notice={notice}
          updates={updates}
          busy={busy}
          onAdd={() => {
            setDialogOpen(true);
            void library.readPublished(false);
          }}
        />
        <LibraryFilters search={search} onSearch={setSearch} filter={filter} onFilter={setFilter} />
        <LibraryEmpty none={!!list && programs.length === 0} noMatch={programs.length > 0 && shown.length === 0} />
        <LibraryGroups
          groups={groups}
          selected={selected}
          evaluating={evaluating}
          busy={busy}
          onChoose={choose}
          onToggle={(p) => void setActive(p)}
        />
      </section>
      {selected && (
        <ProgramDetail
          key={programKey(selected)}
          program={selected}
          busy={busy}
          tab={tab}
          onTab={setTab}
          evaluating={evaluating === programKey(selected)}
          evaluationError={library.evaluationError?.key === programKey(selected) ? library.evaluationError.text : ''}
          published={published}
          setPublished={setPublished}
          removing={removing}
          onRemoving={setRemoving}
          onRemove={() => void remove(selected)}
          onToggle={() => void setActive(selected)}
          onNewVersion={() => setDialogOpen(true)}
          onUpdate={(file) => act(() => addPublished(file))}
          catalogStatus={catalogStatus}
          onCatalogStatus={setCatalogStatus}
          onStale={() => library.markStale(programKey(selected))}
          onExport={props.onExport}
          onShowContacts={props.onShowContacts}
        />
      )}
      {dialogOpen && (
        <AddProgramDialog
          busy={busy}
          programs={programs}
          published={published}
          publishedError={library.publishedError}
          error={library.error}
          onAddPublished={addPublished}
          onError={library.setError}
          onInstalled={(installed) => {
            merge(installed);
            setChosenKey(programKey(installed));
            setTab('result');
            setDialogOpen(false);
            setNotice(translate('Program dodany do tego dziennika. Włącz go, aby pokazać jego pola w Dzienniku.'));
          }}
          onClose={() => setDialogOpen(false)}
        />
      )}
    </div>
  );
}

// Switching a program on or off in the log, and removing it; each says
// what it did, and runs through `act`, which shows its failure.
function programActions(
  run: ReturnType<typeof useRun>,
  setList: ReturnType<typeof usePrograms>['setList'],
  setNotice: (text: string) => void,
  removed: () => void,
  act: (action: () => Promise<unknown>) => Promise<boolean>,
) {
  const setActive = async (p: ProgramWithResult) => {
    setNotice('');
    await act(async () => {
      const reply = await run({ command: 'set_program_active', digest: p.digest, station_callsign: p.station_callsign, active: !p.active }, false);
      const active = reply.active;
      setList((l) => (l ?? []).map((e) => (programKey(e) === programKey(p) ? { ...e, ...reply, last_result: e.last_result, stale: e.stale } : e)));
      setNotice(
        active
          ? translate('Program włączony. Jego pola są dostępne w Dzienniku.')
          : translate('Program wyłączony. Zapisane referencje i rozpoczęty szkic pozostają.'),
      );
    });
  };

  const remove = async (p: ProgramWithResult) => {
    setNotice('');
    await act(async () => {
      await run({ command: 'remove_program', digest: p.digest, station_callsign: p.station_callsign }, false);
      setList((l) => (l ?? []).filter((e) => programKey(e) !== programKey(p)));
      removed();
      setNotice(translate('Usunięto program i zapisany wynik. Łączności oraz ich referencje pozostały.'));
    });
  };
  return { setActive, remove };
}

function LibraryHead(props: {
  programs: number;
  shown: number;
  error: string;
  notice: string;
  updates: readonly { name: string }[];
  busy: boolean;
  onAdd: () => void;
}) {
  const { updates } = props;
  return (
    <>
      <header className="programs-head">
        <h2 id="programs-heading">
          {translate('Programy')} <span className="badge count">{plural(props.programs, 'program', 'programy', 'programów')}</span>
        </h2>
        <p className="hint">{translate('Dyplomy, aktywacje i zawody, z wynikiem liczonym z Dziennika.')}</p>
        {props.error && (
          <p className="callout bad" role="alert">
            {props.error}
          </p>
        )}
        {props.notice && (
          <p className="callout ok" role="status">
            {props.notice}
          </p>
        )}
      </header>
      <div className="library-bar">
        <h3>
          {translate('Biblioteka')}{' '}
          <span className="hint">
            {formatNumber(props.shown)} {translate('z')} {formatNumber(props.programs)}
          </span>
        </h3>
        <button
          type="button"
          className="add-program"
          aria-label={translate('Dodaj program')}
          disabled={props.busy}
          title={updates.length > 0 ? `${translate('Nowe wersje na')} ${DOWNLOAD_SITE}: ${updates.map((u) => u.name).join(', ')}` : undefined}
          onClick={props.onAdd}
        >
          {translate('+ Dodaj')}
          {updates.length > 0 && <span className="badge amber">{formatNumber(updates.length)}</span>}
        </button>
      </div>
    </>
  );
}

function LibraryFilters(props: {
  search: string;
  onSearch: (text: string) => void;
  filter: LibraryFilter;
  onFilter: (filter: LibraryFilter) => void;
}) {
  return (
    <div className="library-filters">
      <input
        type="search"
        aria-label={translate('Szukaj…')}
        placeholder={translate('Szukaj…')}
        value={props.search}
        onChange={(e) => props.onSearch(e.currentTarget.value)}
      />
      <select aria-label={translate('Filtr')} value={props.filter} onChange={(e) => props.onFilter(e.currentTarget.value as LibraryFilter)}>
        <option value="all">{translate('Wszystkie')}</option>
        <option value="active">{translate('Włączone w Dzienniku')}</option>
        <option value="attention">{translate('Wymagają uwagi')}</option>
        {KINDS.map((k) => (
          <option key={k} value={k}>
            {kindLabel(k)}
          </option>
        ))}
      </select>
    </div>
  );
}

// An empty library, or one that shows nothing for the search and filter.
function LibraryEmpty(props: { none: boolean; noMatch: boolean }) {
  return (
    <>
      {props.none && (
        <div className="library-empty">
          <p>
            <strong>{translate('Dodaj pierwszy program')}</strong>
          </p>
          <p className="hint">{translate('Wskaż podpisany plik YAML lub JSON autora programu.')}</p>
        </div>
      )}
      {props.noMatch && (
        <div className="library-empty">
          <p>
            <strong>{translate('Brak pasujących programów')}</strong>
          </p>
          <p className="hint">{translate('Zmień wyszukiwanie lub filtr.')}</p>
        </div>
      )}
    </>
  );
}

// The library's programs by kind.
function LibraryGroups(props: {
  groups: { kind: (typeof KINDS)[number]; rows: ProgramWithResult[] }[];
  selected: ProgramWithResult | undefined;
  evaluating: string | null;
  busy: boolean;
  onChoose: (program: ProgramWithResult) => void;
  onToggle: (program: ProgramWithResult) => void;
}) {
  return (
    <>
      {props.groups.map((group) => (
        <section key={group.kind} className="library-group" aria-label={kindLabel(group.kind)}>
          <h4>
            {kindLabel(group.kind)} <span className="hint">{formatNumber(group.rows.length)}</span>
          </h4>
          <ul>
            {group.rows.map((p) => (
              <LibraryRow
                key={programKey(p)}
                program={p}
                selected={props.selected === p}
                evaluating={props.evaluating === programKey(p)}
                busy={props.busy}
                onChoose={() => props.onChoose(p)}
                onToggle={() => props.onToggle(p)}
              />
            ))}
          </ul>
        </section>
      ))}
    </>
  );
}

function LibraryRow(props: {
  program: ProgramWithResult;
  selected: boolean;
  evaluating: boolean;
  busy: boolean;
  onChoose: () => void;
  onToggle: () => void;
}) {
  const { program: p } = props;
  const result = p.last_result;
  const state = rowState(p, props.evaluating);
  const line = [rowSubtitle(p), p.station_callsign, state].filter(Boolean).join(' · ');
  const target = result?.target ?? 0;
  const counts = result && needsConfirmations(p) ? creditCounts(result, p) : null;
  const extra = counts
    ? [
        counts.other > 0 ? translate('+{0} innym kanałem', { 0: formatNumber(counts.other) }) : '',
        counts.waiting > 0 ? translate('+{0} czeka', { 0: formatNumber(counts.waiting) }) : '',
      ]
        .filter(Boolean)
        .join(' · ')
    : '';
  const score = result ? `${formatNumber(result.evaluation.score)} / ${formatNumber(target)}` : '—';
  return (
    <li className={props.selected ? 'library-row selected' : 'library-row'}>
      <button type="button" className="library-choose" aria-current={props.selected ? 'true' : undefined} onClick={props.onChoose}>
        <ProgramIcon icon={p.rules.presentation?.icon} />
        <span className="library-name">
          <strong>{p.rules.name}</strong>
          <span className="hint">{line}</span>
        </span>
        <span className="library-score">
          <span>{score}</span>
          {result && (
            <progress
              className="program-bar"
              aria-label={translate('Postęp: {0}', { 0: score })}
              value={Math.min(Math.max(result.evaluation.score, 0), Math.max(1, target))}
              max={Math.max(1, target)}
            />
          )}
          {extra && <span className="hint">{extra}</span>}
        </span>
      </button>
      <input
        type="checkbox"
        role="switch"
        className="program-switch"
        title={translate('Pola programu w Dzienniku')}
        aria-label={translate('Włącz program {0}', { 0: p.rules.name })}
        checked={!!p.active}
        disabled={props.busy || !p.signed}
        onChange={props.onToggle}
      />
    </li>
  );
}

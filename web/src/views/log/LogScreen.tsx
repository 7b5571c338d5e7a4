// The three contact lists of the active logbook: the log, the trash and the
// conflicts. One page of rows at a time from the back end, with search,
// facets, paging, a selection and the actions on it. The screen keeps only
// its view state and the table layout (local storage).
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { errorText, pickAdif, saveAdif, type QsoView } from '../../bridge';
import {
  actionCount,
  assignActivityRequest,
  emptyTrashRequest,
  loadContestSessions,
  loadRows,
  NEUTRAL_FILTER,
  purgeContactsRequest,
  restoreContactsRequest,
  trashContactsRequest,
  type LogFilter,
  type LogPage,
  type RowsReply,
  type SortKey,
} from '../../bridge/log';
import type { PresetView } from '../../bridge/snapshot';
import type { Run } from '../../hooks/run';
import { formatNumber, plural, translate } from '../../i18n';
import { loadTableLayout, shownColumns, type ProgramInfo, type TableLayout } from './layout';
import { LogTable } from './LogTable';
import { CabrilloDialog } from './CabrilloDialog';
import { ImportDialog } from './ImportDialog';
import { DropMenu, FacetMenu } from './menus';
import { ContactPanels } from './panels';
import {
  correctedOffset,
  fileName,
  filterInForce,
  keptSelection,
  narrowed,
  nextSort,
  PAGE_SIZES,
  pageCount,
  selectedCount,
  selectionToSend,
  shownRange,
  toggleRow,
  utcDay,
  type FilterState,
  type Selection,
} from './rules';
import { TableSettingsDialog } from './TableSettingsDialog';
import './log.css';

const SEARCH_DELAY_MS = 250;
const DAY_CHECK_MS = 60_000;

type Pending =
  | { kind: 'trash' }
  | { kind: 'assign'; preset: PresetView | null }
  | { kind: 'erase' }
  | { kind: 'empty' };

export interface LogScreenProps {
  page: LogPage;
  version: number;
  run: Run;
  busy: boolean;
  preferenceKey?: string;
  listener?: boolean;
  myGrid?: string;
  presets?: PresetView[];
  programs?: ProgramInfo[];
  trashCount?: number;
  devices?: Record<string, string>;
  initialSearch?: string;
  focus?: { ids: string[]; label: string } | null;
  onFocusClear?: () => void;
  // A contact to open, asked for by another screen; found by its id even
  // when it is not on the page the table shows.
  selected?: string | null;
  // Where closing the correction panel leads back to, shown in its banner.
  back?: { call: string; search: string } | null;
  onPanelClosed?: () => void;
  // Another row chosen while a panel is open: the way back no longer holds.
  onOtherRow?: () => void;
  onTrash?: () => void;
  onTrashed?: (ids: string[]) => void;
  onConfirm?: (rows: QsoView[], what: { selection: unknown; count: number }) => void;
  onConfirmations?: () => void;
  onPackages?: () => void;
  equipment?: { rigs: readonly string[]; antennas: readonly string[] };
}

const contactsCount = (n: number) => plural(n, 'łączność', 'łączności', 'łączności');

export function LogScreen(props: LogScreenProps) {
  const { page, version } = props;
  const preferenceKey = props.preferenceKey || 'default';
  const listener = !!props.listener;
  const programs = useMemo(() => props.programs ?? [], [props.programs]);

  const [typed, setTyped] = useState(props.initialSearch ?? '');
  const [query, setQuery] = useState(props.initialSearch ?? '');
  const [sort, setSort] = useState<{ sort: SortKey; descending: boolean }>({ sort: 'time', descending: true });
  const [offset, setOffset] = useState(0);
  const [pageSize, setPageSize] = useState(25);
  const [today, setToday] = useState(false);
  const [day, setDay] = useState(utcDay());
  const [bands, setBands] = useState<string[]>([]);
  const [modes, setModes] = useState<string[]>([]);
  const [activities, setActivities] = useState<string[]>([]);
  const [confirmation, setConfirmation] = useState<FilterState['confirmation']>('');
  const [onlyNew, setOnlyNew] = useState(false);
  const [selection, setSelectionState] = useState<Selection>({ ids: [], all: false });
  const [pending, setPending] = useState<Pending | null>(null);
  const [reply, setReply] = useState<RowsReply | null>(null);
  const [total, setTotal] = useState(0);
  const [loaded, setLoaded] = useState(false);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');
  const [feedback, setFeedback] = useState('');
  const [reload, setReload] = useState(0);
  const [acting, setActing] = useState(false);
  const [layout, setLayout] = useState<TableLayout>(() => loadTableLayout(preferenceKey, listener, programs));
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [sessions, setSessions] = useState(0);
  const [opened, setOpened] = useState<QsoView | null>(null);
  const [importPath, setImportPath] = useState<string | null>(null);
  const [cabrilloOpen, setCabrilloOpen] = useState(false);

  // A change of list resets what belongs to one list.
  const [shownPage, setShownPage] = useState(page);
  if (shownPage !== page) {
    setShownPage(page);
    setOffset(0);
    setSelectionState((s) => ({ ...s, all: false }));
    setPending(null);
    setOpened(null);
  }

  // The layout follows the logbook, the listener flag and the program columns.
  const programKey = programs.map((p) => `${p.id}:${p.active}:${p.signed}`).join(',');
  const layoutSource = `${preferenceKey}|${listener}|${programKey}`;
  const [shownLayoutSource, setShownLayoutSource] = useState(layoutSource);
  if (shownLayoutSource !== layoutSource) {
    setShownLayoutSource(layoutSource);
    setLayout(loadTableLayout(preferenceKey, listener, programs));
    setSettingsOpen(false);
  }

  useEffect(() => {
    if (typed === query) return;
    const timer = setTimeout(() => {
      setQuery(typed);
      setOffset(0);
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typed, query]);

  useEffect(() => {
    if (!today) return;
    setDay(utcDay());
    const timer = setInterval(() => setDay(utcDay()), DAY_CHECK_MS);
    return () => clearInterval(timer);
  }, [today]);

  const active = page === 'active';
  const filterState: FilterState = {
    query,
    onlyNew: active && onlyNew,
    confirmation: active ? confirmation : '',
    bands: active ? bands : [],
    modes: active ? modes : [],
    activities: active ? activities : [],
    day: active && today ? day : null,
    focusIds: active && props.focus ? props.focus.ids : undefined,
  };
  const filter = filterInForce(filterState);
  const key = JSON.stringify([page, filter, sort, offset, pageSize, reload]);

  const liveLoad = useRef(0);
  const appliedKey = useRef('');
  useEffect(() => {
    const mine = ++liveLoad.current;
    const keyChanged = key !== appliedKey.current;
    if (keyChanged) {
      setLoading(true);
      setError('');
    }
    loadRows({ page, filter, sort: sort.sort, descending: sort.descending, offset, limit: pageSize }).then(
      (r) => {
        if (mine !== liveLoad.current) return;
        const moved = correctedOffset(offset, r.total, pageSize);
        if (moved !== null && moved !== offset) {
          setOffset(moved);
          return;
        }
        const same = key === appliedKey.current;
        appliedKey.current = key;
        setReply(r);
        setSelectionState((s) => keptSelection(s, same, r.rows));
        setError('');
        setTotal(r.total);
        setLoading(false);
        setLoaded(true);
        setOpened((o) => (o ? (r.rows.find((x) => x.id === o.id) ?? o) : o));
      },
      (e) => {
        if (mine !== liveLoad.current) return;
        setError(errorText(e));
        setLoading(false);
      },
    );
    // The key names everything the load reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, version]);

  useEffect(() => {
    const id = props.selected;
    if (!id) return;
    let gone = false;
    loadRows({ page, filter: { ...NEUTRAL_FILTER, ids: [id] }, sort: 'time', descending: true, offset: 0, limit: 1 }).then(
      (r) => !gone && r.rows[0] && setOpened(r.rows[0]),
      () => {},
    );
    return () => {
      gone = true;
    };
    // Only a new request to open a contact reads again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.selected]);

  const closePanel = () => {
    setOpened(null);
    props.onPanelClosed?.();
  };

  // Contest sessions decide whether the Cabrillo export is offered.
  useEffect(() => {
    if (!active || listener) return;
    let gone = false;
    loadContestSessions().then(
      (list) => !gone && setSessions(Array.isArray(list) ? list.length : 0),
      () => {},
    );
    return () => {
      gone = true;
    };
  }, [active, version, listener]);

  const setSelection = (s: Selection) => {
    setSelectionState(s);
    setPending(null);
  };
  const resetting =
    <T,>(set: (v: T) => void) =>
    (v: T) => {
      set(v);
      setOffset(0);
    };

  const rows = reply?.rows ?? [];
  const inert = loading || !!error || props.busy;
  const count = selectedCount(selection, total);
  const columns = shownColumns(layout, programs);

  const runAction = useCallback(
    async (request: { command: string } & Record<string, unknown>, say: (reply: unknown) => string) => {
      setActing(true);
      setFeedback('');
      try {
        const answer = await props.run(request, false);
        setFeedback(say(answer));
        setSelectionState({ ids: [], all: false });
        setPending(null);
        setReload((r) => r + 1);
      } catch (e) {
        setFeedback(errorText(e));
        setPending(null);
      } finally {
        setActing(false);
      }
    },
    [props],
  );

  const confirmPending = () => {
    if (!pending) return;
    const sent = selectionToSend(selection, filter);
    switch (pending.kind) {
      case 'trash':
        return runAction(trashContactsRequest(sent), (r) => {
          if (props.onTrashed) {
            props.onTrashed(((r ?? {}) as { ids?: string[] }).ids ?? []);
            return '';
          }
          return translate('Przeniesiono do kosza: {0}.', { 0: contactsCount(actionCount(r)) });
        });
      case 'assign':
        return runAction(assignActivityRequest(sent, pending.preset?.id ?? null), (r) =>
          pending.preset
            ? translate('Profil „{0}”: {1}.', { 0: pending.preset.name, 1: contactsCount(actionCount(r)) })
            : translate('Zdjęto profil pracy: {0}.', { 0: contactsCount(actionCount(r)) }),
        );
      case 'erase':
        return runAction(purgeContactsRequest(selection.ids), (r) =>
          translate('Usunięto na zawsze: {0}.', { 0: contactsCount(actionCount(r)) }),
        );
      case 'empty':
        return runAction(emptyTrashRequest(), (r) =>
          translate('Usunięto na zawsze: {0}. Zniknie też z pozostałych urządzeń.', { 0: contactsCount(actionCount(r)) }),
        );
    }
  };

  const question = (() => {
    if (!pending) return '';
    const n = contactsCount(pending.kind === 'empty' ? (props.trashCount ?? total) : count);
    switch (pending.kind) {
      case 'trash':
        return translate('Przenieść {0} do kosza? Można je stamtąd przywrócić.', { 0: n });
      case 'assign':
        return pending.preset
          ? translate('Przypisać profil „{0}” {1}? Puste pola Twojej stacji — lokator, referencje, moc, sprzęt — dostaną wartości z profilu.', {
              0: pending.preset.name,
              1: n,
            })
          : translate('Zdjąć profil pracy z {0}?', { 0: n });
      case 'erase':
        return translate('Usunąć na zawsze {0}? Nie da się tego cofnąć.', { 0: n });
      case 'empty':
        return translate('Usunąć na zawsze wszystko z kosza ({0})? Nie da się tego cofnąć.', {
          0: formatNumber(props.trashCount ?? total),
        });
    }
  })();
  const confirmLabel = !pending
    ? ''
    : pending.kind === 'trash'
      ? translate('Przenieś do kosza')
      : pending.kind === 'assign'
        ? pending.preset
          ? translate('Przypisz')
          : translate('Zdejmij')
        : pending.kind === 'erase'
          ? translate('Usuń na zawsze')
          : translate('Tak, opróżnij kosz');

  const exportAdif = async (ids: string[], what: LogFilter, n: number | null) => {
    setFeedback('');
    try {
      const saved = (await saveAdif(ids, what, n)) as { added?: number; path?: string } | null;
      if (saved && typeof saved.path === 'string') {
        setFeedback(translate('Zapisano {0} QSO do {1}.', { 0: formatNumber(saved.added ?? 0), 1: fileName(saved.path) }));
      }
    } catch (e) {
      setFeedback(errorText(e));
    }
  };

  const startImport = async () => {
    setFeedback('');
    try {
      const path = await pickAdif();
      if (path) setImportPath(path);
    } catch (e) {
      setFeedback(errorText(e));
    }
  };

  const listName = active ? translate('Łączności') : page === 'trash' ? translate('Kosz') : translate('Konflikty');
  const searching = query.trim() !== '';
  const narrowedNow = narrowed(filterState);
  const pages = pageCount(total, pageSize);
  const currentPage = Math.floor(offset / pageSize) + 1;

  const emptyHeading = searching
    ? translate('Brak wyników')
    : active
      ? translate('Miejsce na Twoją pierwszą łączność')
      : page === 'trash'
        ? translate('Kosz jest pusty')
        : translate('Nie ma konfliktów');

  return (
    <section className={`log-screen page-${page}`} aria-label={listName}>
      <div className="log-toolbar">
        <div className="view-tabs" role="tablist" aria-label={translate('Widok')}>
          <span role="tab" aria-selected="true" className="tab active">
            {listName} <span className="badge count">{formatNumber(total)}</span>
          </span>
        </div>
        <input
          type="search"
          className="log-search"
          aria-label={translate('Szukaj w logu')}
          placeholder={translate('Znak, notatka, referencja…')}
          value={typed}
          onChange={(e) => setTyped(e.currentTarget.value)}
        />
        <div className="toolbar-end">
          {active && (
            <>
              <button type="button" title={translate('Import ADIF / Cabrillo')} disabled={props.busy} onClick={() => void startImport()}>
                {translate('Import ADIF / Cabrillo…')}
              </button>
              <DropMenu label={translate('Eksport')} eyebrow titled disabled={total === 0 && !narrowedNow} button={translate('Eksport')}>
                {(close) => (
                  <>
                    {count > 0 && (
                      <button
                        type="button"
                        role="menuitem"
                        onClick={() => {
                          close();
                          void (selection.all ? exportAdif([], filter, total) : exportAdif(selection.ids, NEUTRAL_FILTER, selection.ids.length));
                        }}
                      >
                        {translate('Zaznaczone')} <span className="count">{formatNumber(count)}</span>
                      </button>
                    )}
                    {narrowedNow && (
                      <button type="button" role="menuitem" onClick={() => (close(), void exportAdif([], filter, total))}>
                        {translate('Wyniki wyszukiwania')} <span className="count">{formatNumber(total)}</span>
                      </button>
                    )}
                    <button type="button" role="menuitem" onClick={() => (close(), void exportAdif([], NEUTRAL_FILTER, null))}>
                      {translate('Cały dziennik · ADIF')}
                    </button>
                    {sessions > 0 && !listener && (
                      <button type="button" role="menuitem" onClick={() => (close(), setCabrilloOpen(true))}>
                        {translate('Zawody · Cabrillo…')}
                      </button>
                    )}
                    {props.onPackages && (
                      <>
                        <hr />
                        <button type="button" role="menuitem" onClick={() => (close(), props.onPackages?.())}>
                          {translate('Paczka dla programu…')}
                        </button>
                      </>
                    )}
                  </>
                )}
              </DropMenu>
              {props.onTrash && (
                <button
                  type="button"
                  className="trash-button"
                  aria-label={props.trashCount ? translate('Kosz: {0}', { 0: formatNumber(props.trashCount) }) : translate('Kosz')}
                  onClick={props.onTrash}
                >
                  {translate('Kosz')}
                  {!!props.trashCount && <span className="badge count">{formatNumber(props.trashCount)}</span>}
                </button>
              )}
            </>
          )}
          {page === 'trash' && total > 0 && !pending && (
            <button type="button" className="danger subtle" disabled={acting || props.busy} onClick={() => setPending({ kind: 'empty' })}>
              {translate('Opróżnij kosz…')}
            </button>
          )}
          <button type="button" className="quiet gear" aria-label={translate('Ustawienia tabeli')} title={translate('Ustawienia tabeli')} onClick={() => setSettingsOpen(true)}>
            ⚙
          </button>
        </div>
      </div>

      {active && (
        <div className="log-filters">
          {props.focus && (
            <span className="filter-pill active focus-pill">
              {props.focus.label}{' '}
              <button
                type="button"
                className="quiet pill-clear"
                aria-label={translate('Wyczyść filtr: {0}', { 0: props.focus.label })}
                onClick={() => {
                  setOffset(0);
                  props.onFocusClear?.();
                }}
              >
                ×
              </button>
            </span>
          )}
          <button
            type="button"
            className="filter-pill toggle"
            aria-pressed={today}
            title={translate('Tylko łączności z {0} UTC', { 0: day })}
            onClick={() => {
              setToday((t) => !t);
              setOffset(0);
            }}
          >
            {translate('Dziś')}
          </button>
          <FacetMenu label={translate('Pasmo')} clearLabel={translate('Wszystkie pasma')} facets={reply?.bands ?? []} chosen={bands} onChange={resetting(setBands)} />
          <FacetMenu label={translate('Emisja')} clearLabel={translate('Wszystkie emisje')} facets={reply?.modes ?? []} chosen={modes} onChange={resetting(setModes)} />
          <FacetMenu
            label={translate('Profil')}
            clearLabel={translate('Wszystkie profile')}
            facets={reply?.activities ?? []}
            chosen={activities}
            onChange={resetting(setActivities)}
          />
          <div className={`filter-pill${confirmation ? ' active' : ''}`}>
            <DropMenu
              label={translate('Potwierdzenie')}
              button={
                confirmation
                  ? `QSL: ${(confirmation === 'confirmed' ? translate('Potwierdzone') : translate('Bez potwierdzenia')).toLowerCase()}`
                  : 'QSL'
              }
              titled
              pressed={confirmation !== ''}
              role="group"
            >
              {(close) =>
                (
                  [
                    ['', translate('Wszystkie')],
                    ['confirmed', translate('Potwierdzone')],
                    ['unconfirmed', translate('Bez potwierdzenia')],
                  ] as const
                ).map(([value, label]) => (
                  <button
                    type="button"
                    key={value}
                    aria-pressed={confirmation === value}
                    onClick={() => {
                      setConfirmation(value);
                      setOffset(0);
                      close();
                    }}
                  >
                    {label}
                  </button>
                ))
              }
            </DropMenu>
            {confirmation && (
              <button
                type="button"
                className="quiet pill-clear"
                aria-label={translate('Wyczyść filtr: {0}', { 0: translate('Potwierdzenie') })}
                onClick={() => resetting(setConfirmation)('')}
              >
                ×
              </button>
            )}
          </div>
          <button
            type="button"
            className="filter-pill toggle"
            aria-pressed={onlyNew}
            title={translate('Tylko new one')}
            aria-label={translate('Tylko new one')}
            onClick={() => resetting(setOnlyNew)(!onlyNew)}
          >
            ★
          </button>
        </div>
      )}

      {count > 0 && page !== 'conflicts' && (
        <div className="selection-strip" role="region" aria-label={translate('Zaznaczone: {0}', { 0: formatNumber(count) })}>
          <button type="button" className="quiet" aria-label={translate('Wyczyść zaznaczenie')} onClick={() => setSelection({ ids: [], all: false })}>
            ×
          </button>
          <span>
            {translate('Zaznaczone: {0}', { 0: formatNumber(count) })}
            {selection.all && ` ${translate('— wszystkie w filtrze')}`}
          </span>
          {active && (props.presets?.length ?? 0) > 0 && (
            <DropMenu label={translate('Profil pracy')} disabled={acting}>
              {(close) => (
                <>
                  <p className="eyebrow">{translate('Przypisz profil pracy')}</p>
                  {props.presets!.map((p) => (
                    <button type="button" role="menuitem" key={p.id} onClick={() => (close(), setPending({ kind: 'assign', preset: p }))}>
                      {p.name}
                    </button>
                  ))}
                  <button type="button" role="menuitem" onClick={() => (close(), setPending({ kind: 'assign', preset: null }))}>
                    {translate('— bez profilu —')}
                  </button>
                </>
              )}
            </DropMenu>
          )}
          {active && (
            <button type="button" className="danger subtle" disabled={acting} onClick={() => setPending({ kind: 'trash' })}>
              {translate('Przenieś do kosza')}
            </button>
          )}
          {page === 'trash' && (
            <>
              <button
                type="button"
                disabled={acting || props.busy}
                onClick={() =>
                  void runAction(restoreContactsRequest(selection.ids), (r) =>
                    translate('Przywrócono: {0}.', { 0: contactsCount(actionCount(r)) }),
                  )
                }
              >
                {translate('Przywróć ({0})', { 0: formatNumber(count) })}
              </button>
              <button type="button" className="danger subtle" disabled={acting || props.busy} onClick={() => setPending({ kind: 'erase' })}>
                {translate('Usuń na zawsze…')}
              </button>
            </>
          )}
        </div>
      )}

      {pending && (
        <div className="pending-question" role="alertdialog" aria-label={question}>
          <p>{question}</p>
          <button type="button" onClick={() => setPending(null)}>
            {translate('Anuluj')}
          </button>
          <button type="button" className="danger" disabled={acting || props.busy} onClick={() => void confirmPending()}>
            {confirmLabel}
          </button>
        </div>
      )}

      {feedback && (
        <p className="log-feedback" role="status">
          {feedback}
        </p>
      )}

      {error && (
        <div className="page-message error" role="alert">
          <span>{error}</span>
          <button type="button" onClick={() => setReload((r) => r + 1)}>
            {translate('Spróbuj ponownie')}
          </button>
        </div>
      )}

      <div className="log-body">
        <div className="log-list">
          {!loaded && loading ? (
            <p className="hint log-empty">{translate('Wczytywanie łączności…')}</p>
          ) : rows.length === 0 && !error ? (
            <div className="log-empty">
              <h2>{emptyHeading}</h2>
              <p className="hint">{searching ? translate('Zmień wyszukiwanie.') : translate('Tutaj pojawią się łączności z tego dziennika.')}</p>
            </div>
          ) : (
            <LogTable
              page={page}
              columns={columns}
              density={layout.density}
              reply={reply}
              listener={listener}
              myGrid={props.myGrid ?? ''}
              sort={sort}
              onSort={(k) => {
                setSort((s) => nextSort(s, k));
                setOffset(0);
              }}
              selection={page === 'conflicts' ? null : selection}
              onSelection={setSelection}
              onToggle={(id) =>
                setSelection(
                  toggleRow(
                    selection,
                    id,
                    rows.map((r) => r.id),
                  ),
                )
              }
              onSelectPage={(on) => setSelection({ all: false, ids: on ? rows.map((r) => r.id) : [] })}
              onSelectAll={() => setSelection({ all: true, ids: [] })}
              total={total}
              inert={inert}
              selectedId={opened?.id}
              onOpen={(row) => {
                if (inert) return;
                if (opened && opened.id !== row.id) props.onOtherRow?.();
                setOpened(row);
              }}
              onConfirm={props.onConfirm}
              scrollKey={JSON.stringify([offset, query, sort, pageSize])}
            />
          )}
          <nav className="paging" aria-label={translate('Strony łączności')}>
            <span className="range">{loading ? translate('Wczytywanie…') : error ? translate('Nie odświeżono') : shownRange(offset, rows.length, total)}</span>
            <label>
              {translate('Na stronie')}{' '}
              <select
                value={pageSize}
                onChange={(e) => {
                  setPageSize(Number(e.currentTarget.value));
                  setOffset(0);
                }}
              >
                {PAGE_SIZES.map((n) => (
                  <option key={n} value={n}>
                    {n}
                  </option>
                ))}
              </select>
            </label>
            {total > pageSize && (
              <span className="page-buttons">
                <button type="button" aria-label="«" disabled={loading || offset === 0} onClick={() => setOffset(0)}>
                  «
                </button>
                <button type="button" disabled={loading || offset === 0} onClick={() => setOffset(Math.max(0, offset - pageSize))}>
                  {translate('Poprzednia')}
                </button>
                <label>
                  {translate('Strona')}{' '}
                  <select value={currentPage} disabled={loading} onChange={(e) => setOffset((Number(e.currentTarget.value) - 1) * pageSize)}>
                    {Array.from({ length: pages }, (_, i) => (
                      <option key={i} value={i + 1}>
                        {i + 1}
                      </option>
                    ))}
                  </select>{' '}
                  {translate('z')} {formatNumber(pages)}
                </label>
                <button type="button" disabled={loading || currentPage >= pages} onClick={() => setOffset(offset + pageSize)}>
                  {translate('Następna')}
                </button>
                <button type="button" aria-label="»" disabled={loading || currentPage >= pages} onClick={() => setOffset((pages - 1) * pageSize)}>
                  »
                </button>
              </span>
            )}
          </nav>
        </div>
        {opened && (
          <ContactPanels
            page={page}
            row={opened}
            reply={reply}
            run={props.run}
            busy={props.busy}
            devices={props.devices ?? {}}
            onClose={closePanel}
            back={props.back}
            onTrashed={props.onTrashed}
            onChanged={() => setReload((r) => r + 1)}
            equipment={props.equipment}
            onConfirm={props.onConfirm}
          />
        )}
      </div>

      {cabrilloOpen && <CabrilloDialog onClose={() => setCabrilloOpen(false)} />}

      {importPath && (
        <ImportDialog
          path={importPath}
          presets={props.presets ?? []}
          onDone={() => setReload((r) => r + 1)}
          onClose={() => setImportPath(null)}
        />
      )}

      {settingsOpen && (
        <TableSettingsDialog
          layout={layout}
          listener={listener}
          programs={programs}
          preferenceKey={preferenceKey}
          onClose={() => setSettingsOpen(false)}
          onSaved={(l, text) => {
            setLayout(l);
            setSettingsOpen(false);
            setFeedback(text);
          }}
        />
      )}
    </section>
  );
}

// The three contact lists of the active logbook: the log, the trash and the
// conflicts. One page of rows at a time from the back end, with search,
// facets, paging, a selection and the actions on it. The screen keeps only
// its view state and the table layout (local storage); the state lives in
// useLogList, the parts of the page beside it.
import { lazy, Suspense, useEffect, useState, type ReactNode } from 'react';

import { currentContact, type QsoView } from '../../bridge';
import type { RowsReply } from '../../bridge/log';
import { qsoCount, translate } from '../../i18n';
import { shownColumns } from './layout';
import { LogTable } from './LogTable';
import { CabrilloDialog } from './CabrilloDialog';
import { DamagedNotice } from './DamagedNotice';
import { ImportDialog } from './ImportDialog';
import { LogFilters } from './LogFilters';
import { LogPaging } from './LogPaging';
import { LogToolbar } from './LogToolbar';
import { ContactPanels } from './panels';
import type { LogScreenProps } from './props';
import { narrowed, toggleRow, type Selection } from './logLogic';
import { SelectionActions } from './SelectionActions';
import { StatisticsPanel } from './StatisticsPanel';
import { TableSettingsDialog } from './TableSettingsDialog';
import { useLogList } from './useLogList';
import { LogListProvider, LogScreenProvider, useContactList, useLogScreen } from './screenState';
import './log.css';

export type { LogScreenProps } from './props';

type LogMapModule = typeof import('../shared/map/LogMap');
let logMapModule: LogMapModule | null = null;
const loadLogMap = () => import('../shared/map/LogMap').then((m) => (logMapModule = m));
const LazyLogMap = lazy(loadLogMap);

// The map's code is large: once the log's first page is drawn, it is
// fetched and run, so that the map tab does not wait for it. A window
// without WebGL lists the places instead and has nothing to load.
function useMapWarmed(when: boolean) {
  useEffect(() => {
    if (!when || typeof WebGLRenderingContext === 'undefined') return;
    const timer = setTimeout(() => void loadLogMap().catch(() => {}));
    return () => clearTimeout(timer);
  }, [when]);
}

export function LogScreen(props: LogScreenProps) {
  const { page } = props;
  const list = useLogList(props);
  const { state, dispatch, active, listener, programs, filterState, layout } = list;
  const { query, sort, offset, pageSize, selection, reply, total, loaded, loading, error, feedback, opened } = state;
  useMapWarmed(active && loaded);

  // Another row chosen while the correction panel is open waits until the
  // panel has closed (its changes saved or let go).
  const [pendingRow, setPendingRow] = useState<QsoView | null>(null);
  const [editorOpen, setEditorOpen] = useState(false);
  // The trash and the conflicts have only their table.
  const view = list.view;
  const correcting = page === 'active' && !!opened && !opened.deleted && !opened.conflict && !!currentContact(opened);
  const panelKind = correcting ? 'correction' : opened && editorOpen ? 'editor' : null;
  const { onPanel } = props;
  useEffect(() => onPanel?.(panelKind), [onPanel, panelKind]);
  useEffect(() => () => onPanel?.(null), [onPanel]);

  const closePanel = () => {
    dispatch({ type: 'open', row: pendingRow });
    setEditorOpen(false);
    setPendingRow(null);
    props.onPanelClosed?.(pendingRow !== null);
  };
  const setSelection = (s: Selection) => dispatch({ type: 'select', selection: s });
  const reload = () => dispatch({ type: 'reload' });

  const rows = reply?.rows ?? [];
  const inert = loading || !!error || props.busy;
  const columns = shownColumns(layout, programs);

  const listName = active ? translate('Łączności') : page === 'trash' ? translate('Kosz') : translate('Konflikty');
  const searching = query.trim() !== '';

  const table = () => (
    <LogTable
      page={page}
      columns={columns}
      density={layout.density}
      reply={reply}
      listener={listener}
      myGrid={props.myGrid ?? ''}
      sort={sort}
      onSort={(column) => dispatch({ type: 'sort', column })}
      selection={page === 'conflicts' || mapView ? null : selection}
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
        if (opened && opened.id === row.id) return;
        if (correcting) return setPendingRow(row);
        if (opened) props.onOtherRow?.();
        dispatch({ type: 'open', row });
      }}
      onConfirm={props.onConfirm}
      scrollKey={JSON.stringify([offset, query, sort, pageSize])}
    />
  );
  const mapView = view === 'map';

  return (
    <LogScreenProvider value={props}>
      <LogListProvider value={list}>
        <section className={`log-screen page-${page}`} aria-label={listName}>
          <LogToolbar listName={listName} narrowedNow={narrowed(filterState)} />

          {active && <LogFilters />}

          {view === 'table' && <SelectionActions />}

          <LogMessages feedback={feedback} error={error} damaged={reply?.damaged} reload={reload} />

          {view === 'stats' && <StatisticsPanel filter={list.filter} version={props.version} />}

          {mapView && <MapLayerChoice />}

          <div className="log-body" hidden={view === 'stats'}>
            {mapView ? (
              <LogMapView table={table} />
            ) : (
              <div className="log-list">
                {!loaded && loading ? (
                  <p className="hint log-empty">{translate('Wczytywanie łączności…')}</p>
                ) : rows.length === 0 && !error ? (
                  <LogEmpty page={page} searching={searching} />
                ) : (
                  table()
                )}
                <LogPaging />
              </div>
            )}
            {opened && (
              <ContactPanels
                page={page}
                row={opened}
                reply={reply}
                busy={props.busy}
                devices={props.devices ?? {}}
                onClose={closePanel}
                closeRequested={!!props.closeRequested || pendingRow !== null}
                onKeepEditing={() => {
                  setPendingRow(null);
                  props.onKeepEditing?.();
                }}
                onEditing={setEditorOpen}
                onEditorClosed={props.onEditorClosed}
                back={props.back}
                onTrashed={props.onTrashed}
                onChanged={reload}
                equipment={props.equipment}
                onConfirm={props.onConfirm}
              />
            )}
          </div>

          <LogDialogs reload={reload} />
        </section>
      </LogListProvider>
    </LogScreenProvider>
  );
}

function LogMessages(props: { feedback: string; error: string; damaged: RowsReply['damaged']; reload: () => void }) {
  const { feedback, error, damaged, reload } = props;
  return (
    <>
      {feedback && (
        <p className="log-feedback" role="status">
          {feedback}
        </p>
      )}

      {error && (
        <div className="page-message error" role="alert">
          <span>{error}</span>
          <button type="button" onClick={reload}>
            {translate('Spróbuj ponownie')}
          </button>
        </div>
      )}

      {damaged && damaged.length > 0 && <DamagedNotice damaged={damaged} onRebuilt={reload} />}
    </>
  );
}

// The map of the list's places, with the contacts of the one chosen under it.
function LogMapView({ table }: { table: () => ReactNode }) {
  const { myGrid } = useLogScreen();
  const list = useContactList();
  const { opened, reply } = list.state;
  // Once its code is here, the map is drawn at once: a lazy component
  // suspends on its first render all the same, and React holds the content
  // back for a while after a fallback.
  const LogMap = logMapModule?.default ?? LazyLogMap;
  return (
    <div className="log-list">
      <Suspense fallback={<p className="hint">{translate('Wczytywanie mapy…')}</p>}>
        <LogMap
          data={list.mapData}
          selected={opened?.id}
          myGrid={myGrid ?? ''}
          layer={list.mapLayer}
          place={list.mapPlace}
          onPlace={list.setMapPlace}
        >
          {list.mapPlace && <MapPlace table={(reply?.rows ?? []).length > 0 && table()} />}
        </LogMap>
      </Suspense>
    </div>
  );
}

function MapLayerChoice() {
  const list = useContactList();
  return (
    <div className="map-layer-group" role="radiogroup" aria-label={translate('Na mapie')}>
      <span className="caption">{translate('Na mapie')}</span>
      {(['grids', 'stations'] as const).map((l) => (
        <button
          key={l}
          type="button"
          role="radio"
          aria-checked={list.mapLayer === l}
          className="filter-pill toggle"
          onClick={() => list.setMapLayer(l)}
        >
          {l === 'grids' ? translate('Kwadraty') : translate('Stacje')}
        </button>
      ))}
    </div>
  );
}

// The contacts of the place chosen on the map, under it.
function MapPlace({ table }: { table: ReactNode }) {
  const list = useContactList();
  return (
    <section className="map-place" aria-label={translate('Łączności z {0}', { 0: list.mapPlace })}>
      <div className="map-place-head">
        <h3>{list.mapPlace}</h3>
        <span className="hint">{qsoCount(list.state.total)}</span>
        <button
          type="button"
          className="quiet"
          aria-label={translate('Zamknij łączności z {0}', { 0: list.mapPlace })}
          onClick={() => list.setMapPlace('')}
        >
          ×
        </button>
      </div>
      {table}
      <LogPaging />
    </section>
  );
}

function LogEmpty({ page, searching }: { page: LogScreenProps['page']; searching: boolean }) {
  const heading = searching
    ? translate('Brak wyników')
    : page === 'active'
      ? translate('Miejsce na Twoją pierwszą łączność')
      : page === 'trash'
        ? translate('Kosz jest pusty')
        : translate('Nie ma konfliktów');
  return (
    <div className="log-empty">
      <h2>{heading}</h2>
      <p className="hint">{searching ? translate('Zmień wyszukiwanie.') : translate('Tutaj pojawią się łączności z tego dziennika.')}</p>
    </div>
  );
}

function LogDialogs({ reload }: { reload: () => void }) {
  const { presets, onChanged } = useLogScreen();
  const list = useContactList();
  // In one render with the shell's version step, so the list is read once.
  const imported = () => {
    reload();
    onChanged?.();
  };
  const { layout, listener, programs, preferenceKey, dispatch } = list;
  return (
    <>
      {list.cabrilloOpen && <CabrilloDialog onClose={() => list.setCabrilloOpen(false)} />}

      {list.importPath && (
        <ImportDialog
          path={list.importPath}
          shown={list.shownImport}
          presets={presets ?? []}
          onDone={imported}
          onClose={() => list.setImportPath(null)}
        />
      )}

      {list.settingsOpen && (
        <TableSettingsDialog
          layout={layout}
          listener={listener}
          programs={programs}
          preferenceKey={preferenceKey}
          onClose={() => list.setSettingsOpen(false)}
          onSaved={(l, text) => {
            list.setLayout(l);
            list.setSettingsOpen(false);
            dispatch({ type: 'feedback', text });
          }}
        />
      )}
    </>
  );
}

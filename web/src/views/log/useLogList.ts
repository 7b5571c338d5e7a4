// The log screen's state hook: the list reducer and what drives it (the
// search pause, the UTC day, page loads, a contact asked for by another
// screen, the contest sessions), the table layout, and the actions on the
// selection with their feedback.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState, type Dispatch } from 'react';

import type { AnyRequest, ReplyOf } from '../../bridge';
import { useRun } from '../../hooks/shell';
import { useLatestOperation, useOperation } from '../../hooks/useOperation';
import { loadContestSessions, loadMapRows, loadRows, NEUTRAL_FILTER, type MapRowsReply, type RowsReply } from '../../bridge/log';
import type { MapLayerKind } from '../shared/map/groups';
import { loadTableLayout, type TableLayout } from './layout';
import type { LogScreenProps } from './props';
import { initialList, listReducer, type ListAction, type ListState } from './listState';
import { correctedOffset, filterInForce, utcDay, type FilterState } from './logLogic';
import { forgetUnseenImport, unseenImport } from './useImport';

export type LogView = 'table' | 'map' | 'stats';

// The map view's page: the chosen place's contacts (none without a place),
// with the facets of the whole map.
function mapViewRows(m: MapRowsReply, placeRows: RowsReply | null): RowsReply {
  const facets = { bands: m.bands, modes: m.modes, activities: m.activities };
  if (placeRows) return { ...placeRows, ...facets };
  return { rows: [], total: 0, confirmations: {}, news: {}, remembered: {}, ...facets };
}

const SEARCH_DELAY_MS = 250;
const DAY_CHECK_MS = 60_000;

export function useLogList(props: LogScreenProps) {
  const { page, version } = props;
  const preferenceKey = props.preferenceKey || 'default';
  const listener = !!props.listener;
  const programs = useMemo(() => props.programs ?? [], [props.programs]);

  const [state, dispatch] = useReducer(listReducer, undefined, () => initialList(page, props.initialSearch ?? ''));
  const { layout, setLayout, settingsOpen, setSettingsOpen } = useTableLayout(preferenceKey, listener, programs);
  // An import that ended while this screen was away opens with its result.
  const [shownImport, setShownImport] = useState(() => unseenImport());
  useEffect(forgetUnseenImport, []);
  const [importPath, setImportPathState] = useState<string | null>(() => unseenImport()?.path ?? null);
  const setImportPath = useCallback((path: string | null) => {
    setShownImport(null);
    setImportPathState(path);
  }, []);
  const [cabrilloOpen, setCabrilloOpen] = useState(false);

  // A change of list resets what belongs to one list.
  if (state.shownPage !== page) dispatch({ type: 'page', page });

  const { query, today, sort, offset, pageSize, reload } = state;
  useListPauses(state, dispatch);

  const active = page === 'active';
  const filterState: FilterState = {
    query,
    onlyNew: active && state.onlyNew,
    confirmation: active ? state.confirmation : '',
    bands: active ? state.bands : [],
    modes: active ? state.modes : [],
    activities: active ? state.activities : [],
    day: active && today ? state.day : null,
    focusIds: active && props.focus ? props.focus.ids : undefined,
  };
  const filter = filterInForce(filterState);
  const map = useMapView(active, offset, dispatch);
  const key = JSON.stringify([page, filter, sort, offset, pageSize, reload, map.view, map.place]);
  const { rowsVersion, mapData } = useRowsLoad({ key, version, page, filter, state, view: map.view, place: map.place }, dispatch);
  useAskedContact(page, props.selected, dispatch);
  const sessions = useContestSessions(active && !listener, rowsVersion);
  const runAction = useListAction(dispatch);

  return {
    state,
    dispatch,
    active,
    listener,
    programs,
    preferenceKey,
    filterState,
    filter,
    runAction,
    view: map.view,
    setView: map.setView,
    mapLayer: map.mapLayer,
    setMapLayer: map.setMapLayer,
    mapPlace: map.place,
    setMapPlace: map.setMapPlace,
    mapData,
    layout,
    setLayout,
    settingsOpen,
    setSettingsOpen,
    sessions,
    importPath,
    setImportPath,
    shownImport: shownImport?.final,
    cabrilloOpen,
    setCabrilloOpen,
  };
}

export type LogList = ReturnType<typeof useLogList>;

type ListDispatch = Dispatch<ListAction>;

// The layout follows the logbook, the listener flag and the program columns.
function useTableLayout(preferenceKey: string, listener: boolean, programs: NonNullable<LogScreenProps['programs']>) {
  const [layout, setLayout] = useState<TableLayout>(() => loadTableLayout(preferenceKey, listener, programs));
  const [settingsOpen, setSettingsOpen] = useState(false);
  const programKey = programs.map((p) => `${p.id}:${p.active}:${p.signed}`).join(',');
  const layoutSource = `${preferenceKey}|${listener}|${programKey}`;
  const [shownLayoutSource, setShownLayoutSource] = useState(layoutSource);
  if (shownLayoutSource !== layoutSource) {
    setShownLayoutSource(layoutSource);
    setLayout(loadTableLayout(preferenceKey, listener, programs));
    setSettingsOpen(false);
  }
  return { layout, setLayout, settingsOpen, setSettingsOpen };
}

// The search waits for a pause in the typing; the today filter follows the UTC day.
function useListPauses(state: ListState, dispatch: ListDispatch) {
  const { typed, query, today } = state;
  useEffect(() => {
    if (typed === query) return;
    const timer = setTimeout(() => dispatch({ type: 'search', query: typed }), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [typed, query, dispatch]);

  useEffect(() => {
    if (!today) return;
    dispatch({ type: 'day', day: utcDay() });
    const timer = setInterval(() => dispatch({ type: 'day', day: utcDay() }), DAY_CHECK_MS);
    return () => clearInterval(timer);
  }, [today, dispatch]);
}

// The map view of the log: its layer and the place chosen on it; trash
// and conflicts are always tables. A change of either starts at the first page.
function useMapView(active: boolean, offset: number, dispatch: ListDispatch) {
  const [chosenView, setChosenView] = useState<LogView>('table');
  const view: LogView = active ? chosenView : 'table';
  const [mapLayer, setMapLayerState] = useState<MapLayerKind>('grids');
  const [mapPlace, setMapPlaceState] = useState('');
  const place = view === 'map' ? mapPlace : '';
  const atStart = () => offset !== 0 && dispatch({ type: 'offset', offset: 0 });
  const setView = (v: LogView) => {
    setChosenView(v);
    atStart();
  };
  const setMapLayer = (l: MapLayerKind) => {
    setMapLayerState(l);
    setMapPlaceState('');
    atStart();
  };
  const setMapPlace = (p: string) => {
    setMapPlaceState(p);
    atStart();
  };
  return { view, setView, mapLayer, setMapLayer, place, setMapPlace };
}

// The page the key names, and the stations the map draws. The version whose
// rows have come (or failed): what the table does not show is asked for only
// then, so that it does not take the back end from the table's page.
function useRowsLoad(
  on: {
    key: string;
    version: number;
    page: LogScreenProps['page'];
    filter: ReturnType<typeof filterInForce>;
    state: ListState;
    view: LogView;
    place: string;
  },
  dispatch: ListDispatch,
) {
  const { key, version, page, filter, view, place } = on;
  const { sort, offset, pageSize } = on.state;
  const [mapData, setMapData] = useState<MapRowsReply | null>(null);
  const { load } = useLatestOperation<{ rows: RowsReply; map: MapRowsReply | null }>();
  const appliedKey = useRef('');
  const [rowsVersion, setRowsVersion] = useState<number | null>(null);
  useEffect(() => {
    if (key !== appliedKey.current) dispatch({ type: 'loading' });
    const query = { page, filter, sort: sort.sort, descending: sort.descending, offset, limit: pageSize };
    const ask = () =>
      view === 'map'
        ? Promise.all([loadMapRows(filter), place ? loadRows({ ...query, grid: place }) : null]).then(([m, r]) => ({
            rows: mapViewRows(m, r),
            map: m,
          }))
        : loadRows(query).then((rows) => ({ rows, map: null }));
    void load(
      ask,
      ({ rows: r, map: m }) => {
        if (m) setMapData(m);
        setRowsVersion(version);
        const moved = correctedOffset(offset, r.total, pageSize);
        if (moved !== null && moved !== offset) {
          dispatch({ type: 'offset', offset: moved });
          return;
        }
        const same = key === appliedKey.current;
        appliedKey.current = key;
        dispatch({ type: 'loaded', reply: r, same });
      },
      {
        idle: true,
        report: (error) => {
          setRowsVersion(version);
          dispatch({ type: 'load-failed', error });
        },
      },
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key names everything the load reads
  }, [key, version, load]);
  return { rowsVersion, mapData };
}

// A contact asked for by another screen opens in the editor.
function useAskedContact(page: LogScreenProps['page'], id: LogScreenProps['selected'], dispatch: ListDispatch) {
  const { load, drop } = useLatestOperation<RowsReply>();
  useEffect(() => {
    if (!id) return;
    void load(
      () => loadRows({ page, filter: { ...NEUTRAL_FILTER, ids: [id] }, sort: 'time', descending: true, offset: 0, limit: 1 }),
      (r) => r.rows[0] && dispatch({ type: 'open', row: r.rows[0] }),
      { idle: true, report: () => {} },
    );
    return drop;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a new request to open a contact reads again
  }, [id]);
}

// Contest sessions decide whether the Cabrillo export is offered.
function useContestSessions(wanted: boolean, rowsVersion: number | null) {
  const [sessions, setSessions] = useState(0);
  const { load, drop } = useLatestOperation<ReplyOf<'contest_sessions'>>();
  useEffect(() => {
    if (!wanted || rowsVersion === null) return;
    void load(loadContestSessions, (list) => setSessions(Array.isArray(list) ? list.length : 0), { idle: true, report: () => {} });
    return drop;
  }, [wanted, rowsVersion, load, drop]);
  return sessions;
}

// An action on the selection, with its feedback in the list; the list's
// state says it is under way, since its end also takes the selection and
// the question back in the same step.
function useListAction(dispatch: ListDispatch) {
  const run = useRun();
  const { perform } = useOperation();
  return useCallback(
    (request: AnyRequest, say: (reply: unknown) => string) =>
      perform(
        async () => {
          dispatch({ type: 'act' });
          const answer = await run(request, false);
          dispatch({ type: 'acted', feedback: say(answer) });
        },
        { report: (feedback) => dispatch({ type: 'act-failed', feedback }) },
      ),
    [run, dispatch, perform],
  );
}

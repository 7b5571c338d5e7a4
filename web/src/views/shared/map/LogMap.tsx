// The log on a world map: locator squares or station dots coloured by
// confirmation, the own station, a locator grid that follows the zoom and a
// label naming the locator under the pointer. The built-in world draws with
// no network; the online detail map is added over it and falls back to it.
import type { Feature } from 'geojson';
import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';

import { Icon } from '../../../components/Icon';
import { locatorBounds, formatLocator } from '../../../geo/locator';
import { useLatest } from '../../../hooks/latest';
import { formatNumber, qsoCount, translate } from '../../../i18n';
import { openMapCopyright } from '../../../bridge';
import { allPaints, boundsOfSquares, PALETTES, WORLD_BOUNDS } from '../../../maps';
import { useDarkTheme } from '../../../theme';
import type { MapLibreMap } from './engine';
import { centreOf, groupFeatures, groupStations, type MapData, type MapLayerKind, type StationGroup } from './groups';
import { showData, useMapInstance, type DrawnSources } from './useMapInstance';
import { readMapOnline } from '../mapOnline';
import './map.css';

export { PALETTES, allPaints, gridLevel, keepBuiltIn, style } from '../../../maps';
export { locatorBounds } from '../../../geo/locator';

export interface LogMapProps {
  data: MapData | null;
  selected?: string | null;
  myGrid: string;
  layer: MapLayerKind;
  confirmations?: boolean;
  place: string;
  onPlace: (key: string) => void;
  children?: ReactNode;
}

const FIT = { padding: 40, maxZoom: 7, duration: 300 } as const;
const NO_WEBGL = 'To okno nie udostępnia grafiki WebGL, więc mapy nie da się narysować. Kwadraty i stacje są dostępne na liście poniżej.';

export default function LogMap(props: LogMapProps) {
  const { data, layer, place, myGrid, selected } = props;
  const confirmations = props.confirmations ?? true;
  const dark = useDarkTheme();
  const container = useRef<HTMLDivElement>(null);
  const [online] = useState(readMapOnline);
  const wanted = useMemo(() => ({ data, layer, place, myGrid, confirmations, dark }), [data, layer, place, myGrid, confirmations, dark]);
  const [drawn, drawnWhenIdle] = useDrawn(wanted);
  const onPlace = useLatest(props.onPlace);
  const darkNow = useLatest(dark);
  const { groups, invalid } = useMemo(() => groupStations(data?.stations ?? [], layer), [data, layer]);
  // The list of places, a button for each of thousands of squares, follows
  // in a render of its own: the map gets its data without waiting for it.
  const listedGroups = useDeferredValue(groups);
  // What the sources hold for what is wanted now; a map made once the data
  // is here starts with it in its style.
  const sources = useMemo<DrawnSources>(() => {
    if (!data) return { marks: null };
    // The style's layers tell the kinds of one source apart.
    const kind = layer === 'grids' ? 'square' : 'station';
    const features: Feature[] = groupFeatures(groups, layer, place, confirmations).features.map((f) => ({
      ...f,
      properties: { ...f.properties, kind },
    }));
    const own = locatorBounds(myGrid);
    if (own) features.push({ type: 'Feature', properties: { kind: 'own' }, geometry: { type: 'Point', coordinates: centreOf(own) } });
    return { marks: { type: 'FeatureCollection', features } };
  }, [data, groups, layer, place, confirmations, myGrid]);
  const sourcesNow = useLatest(sources);
  const { mapRef, detailShown, detailFailed, noWebgl, loaded, ready, shown, refine, paintedRef } = useMapInstance(
    container,
    online,
    onPlace,
    darkNow,
    sourcesNow,
  );

  // Drawn whenever what the map shows changes. A source already holding its
  // data is not given it again: new data, even none, has the workers tile
  // it anew.
  useEffect(() => {
    const map = mapRef.current;
    if (!map || !ready) return;
    for (const [id, value] of Object.entries(sources)) {
      if (shown.current.has(id) && shown.current.get(id) === value) continue;
      showData(map, shown.current, id, value);
    }
    // A new theme is about to be painted: its frame after the last one
    // counts the map as drawn, this data with it.
    if (loaded && paintedRef.current !== dark) return;
    drawnWhenIdle(map, wanted);
  }, [mapRef, ready, wanted, sources, shown, loaded, paintedRef, dark, drawnWhenIdle]);

  useEffect(() => {
    if (drawn?.data) refine.current();
  }, [drawn, refine]);

  // The theme by repainting, without a new style, and only when it changed:
  // each paint set has the map draw a whole frame again, even with the
  // colour it had.
  useEffect(() => {
    const map = mapRef.current;
    if (!map || !loaded || paintedRef.current === dark) return;
    paintedRef.current = dark;
    for (const [id, property, value] of allPaints(dark ? PALETTES.dark : PALETTES.light, online)) {
      if (map.getLayer(id)) map.setPaintProperty(id, property as Parameters<MapLibreMap['setPaintProperty']>[1], value as never);
    }
    // New colours have every tile laid out again, and the frame drawn last,
    // once all are in, can still show some in the old ones: in the real
    // window the middle copy of the world kept them until the next frame.
    // One more frame is drawn then, and the map counts as drawn after it.
    map.once('idle', () => {
      map.triggerRepaint();
      drawnWhenIdle(map, wanted);
    });
  }, [mapRef, loaded, dark, online, wanted, paintedRef, drawnWhenIdle]);

  // The contact chosen in the log chooses its place, once the map's data
  // holds it: only a change of the contact or of the layer moves the place
  // again, new data keeps it.
  const placeNow = useLatest(place);
  const placedFor = useRef('');
  useEffect(() => {
    const wish = selected ? `${selected}|${layer}` : '';
    if (!wish || placedFor.current === wish) return;
    if (placeNow.current) {
      placedFor.current = wish;
      return;
    }
    const group = groups.find((g) => g.stations.some((s) => s.id === selected));
    if (!group) return;
    placedFor.current = wish;
    onPlace.current(group.key);
  }, [selected, layer, groups, placeNow, onPlace]);

  useEscapeClearsPlace(place, onPlace);

  const fit = () => {
    const map = mapRef.current;
    if (!map) return;
    if (groups.length === 0) return map.fitBounds(WORLD_BOUNDS, { duration: FIT.duration });
    const rects = groups.map((g) => ({ west: g.rect.lon, south: g.rect.lat, width: g.rect.width, height: g.rect.height }));
    map.fitBounds(boundsOfSquares(rects), FIT);
  };

  return (
    <div className={`log-map${place ? ' with-place' : ''}`}>
      <div className="log-map-frame">
        {noWebgl ? (
          <p className="hint map-no-webgl" role="note">
            {translate(NO_WEBGL)}
          </p>
        ) : (
          <div
            ref={container}
            className="log-map-canvas"
            role="region"
            aria-busy={!loaded || !data || drawn !== wanted}
            aria-label={translate('Mapa QSO; przeciągnij, aby przesunąć; kółko, gest lub plus i minus zmieniają skalę')}
          />
        )}
        {!noWebgl && <MapControls mapRef={mapRef} onFit={fit} />}
        {!noWebgl && detailShown && (
          <button type="button" className="map-attribution" onClick={() => void openMapCopyright().catch(() => {})}>
            {translate('© współtwórcy OpenStreetMap')}
          </button>
        )}
      </div>
      <MapPlaces groups={listedGroups} place={place} listed={noWebgl} onPlace={props.onPlace} />
      <MapLegend
        data={data}
        layer={layer}
        groups={groups}
        invalid={invalid}
        confirmations={confirmations}
        myGrid={myGrid}
        dark={dark}
        detailShown={detailShown}
        detailFailed={detailFailed}
      />
      {props.children}
    </div>
  );
}

// What the map last finished drawing, and a way to mark it drawn once it
// is idle: busy until it shows what it is given now. A draw finished after
// a later one was asked for leaves the map busy with that one.
function useDrawn<T>(wanted: T) {
  const [drawn, setDrawn] = useState<T | null>(null);
  const wantedNow = useLatest(wanted);
  const whenIdle = useCallback(
    (map: MapLibreMap, what: T) =>
      map.once('idle', () => {
        if (wantedNow.current === what) setDrawn(what);
      }),
    [wantedNow],
  );
  return [drawn, whenIdle] as const;
}

// Escape leaves the chosen place, unless a field or a dialog has it.
function useEscapeClearsPlace(place: string, onPlace: RefObject<(key: string) => void>) {
  useEffect(() => {
    if (!place) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented) return;
      const target = e.target as HTMLElement | null;
      if (target?.closest('input, textarea, select, dialog, [role="dialog"]')) return;
      if (document.querySelector('dialog[open], [role="dialog"]')) return;
      onPlace.current('');
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [place, onPlace]);
}

function MapControls({ mapRef, onFit }: { mapRef: RefObject<MapLibreMap | null>; onFit: () => void }) {
  return (
    <div className="log-map-controls">
      <button type="button" className="icon-button" aria-label={translate('Powiększ mapę')} onClick={() => mapRef.current?.zoomIn()}>
        <Icon name="plus" />
      </button>
      <button type="button" className="icon-button" aria-label={translate('Pomniejsz mapę')} onClick={() => mapRef.current?.zoomOut()}>
        <Icon name="minus" />
      </button>
      <button type="button" className="icon-button" aria-label={translate('Dopasuj do QSO')} title={translate('Dopasuj do QSO')} onClick={onFit}>
        <Icon name="fit" />
      </button>
      <button
        type="button"
        className="icon-button"
        aria-label={translate('Świat')}
        title={translate('Świat')}
        onClick={() => mapRef.current?.fitBounds(WORLD_BOUNDS, { duration: FIT.duration })}
      >
        <Icon name="world" />
      </button>
    </div>
  );
}

// The places as a list: shown when there is no map, for screen readers
// always. A large log has tens of thousands of places, so the list comes a
// page at a time; the button after it brings the next page.
export const PLACES_PAGE = 200;

function MapPlaces(props: { groups: readonly StationGroup[]; place: string; listed: boolean; onPlace: (key: string) => void }) {
  const [pages, setPages] = useState(1);
  const shown = Math.min(props.groups.length, pages * PLACES_PAGE);
  // The button that brought a page gives the focus to the page's first place.
  const list = useRef<HTMLUListElement>(null);
  const grown = useRef(false);
  useEffect(() => {
    if (!grown.current) return;
    grown.current = false;
    list.current?.querySelectorAll('button')[(pages - 1) * PLACES_PAGE]?.focus();
  }, [pages]);
  const more = () => {
    grown.current = true;
    setPages((n) => n + 1);
  };
  return (
    <div className={props.listed ? 'map-places' : 'map-places visually-hidden'}>
      <h2>{translate('Miejsca na mapie')}</h2>
      <ul ref={list}>
        {props.groups.slice(0, shown).map((g) => (
          <li key={g.key}>
            <button type="button" aria-pressed={g.key === props.place} onClick={() => props.onPlace(g.key)}>
              {translate('{0}: {1}, stacje: {2}', { 0: g.key, 1: qsoCount(g.count), 2: formatNumber(g.stations.length) })}
            </button>
          </li>
        ))}
      </ul>
      {shown < props.groups.length && (
        <p>
          {translate('Pokazane: {0} z {1}', { 0: formatNumber(shown), 1: formatNumber(props.groups.length) })}{' '}
          <button type="button" className="map-places-more" onClick={more}>
            {translate('Pokaż więcej miejsc')}
          </button>
        </p>
      )}
    </div>
  );
}

interface MapLegendProps {
  data: MapData | null;
  layer: MapLayerKind;
  groups: readonly StationGroup[];
  invalid: number;
  confirmations: boolean;
  myGrid: string;
  dark: boolean;
  detailShown: boolean;
  detailFailed: boolean;
}

function MapLegend({ data, layer, groups, invalid, confirmations, myGrid, dark, detailShown, detailFailed }: MapLegendProps) {
  const confirmedGroups = groups.filter((g) => g.confirmed).length;
  const total = data?.total ?? 0;
  const unlocated = data?.unlocated ?? 0;
  const ownValid = !!locatorBounds(myGrid);
  const note = [
    layer === 'grids'
      ? translate('Kwadrat to pole lokatora 2° × 1° (w Polsce ok. 137 × 111 km), nie pozycja stacji.')
      : translate('Punkt to środek zapisanego lokatora: przy 6 znakach ok. 5 × 5 km, przy 4 znakach nawet 90 km od stacji.'),
    translate('Lokator z QRZ lub HamQTH to zwykle adres domowy, nie miejsce pracy /P.'),
  ].join(' ');

  return (
    <div className="map-legend">
      <span>
        {translate('{0} z pozycją · {1} bez poprawnego lokatora', {
          0: formatNumber(total - unlocated - invalid),
          1: formatNumber(unlocated + invalid),
        })}
      </span>
      {confirmations && groups.length > 0 && (
        <>
          <span className="legend-mark confirmed">
            {translate('potwierdzone: {0} z {1}', { 0: formatNumber(confirmedGroups), 1: formatNumber(groups.length) })}
          </span>
          <span className="legend-mark worked">{translate('tylko pracowane')}</span>
        </>
      )}
      <span className="hint">
        {translate('Wybierz kwadrat lub stację, aby zobaczyć łączności.')}{' '}
        <span className="info" title={note} aria-label={note} role="img">
          i
        </span>
      </span>
      {ownValid && (
        <span className="legend-mark own">
          {dark
            ? translate('Biały punkt: bieżąca stacja {0}.', { 0: formatLocator(myGrid.trim()) })
            : translate('Czarny punkt: bieżąca stacja {0}.', { 0: formatLocator(myGrid.trim()) })}
        </span>
      )}
      <span className="hint">
        {detailShown
          ? translate('Podkład: Natural Earth, szczegóły z internetu: © współtwórcy OpenStreetMap.')
          : translate('Podkład: Natural Earth.')}
      </span>
      {detailFailed && (
        <span className="hint map-detail-failed" role="status">
          {translate('Szczegółowa mapa z internetu nie odpowiada. Widać wbudowany podkład; łączności, kwadraty i wybór działają dalej.')}
        </span>
      )}
    </div>
  );
}

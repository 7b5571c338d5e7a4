// The log on a world map: locator squares or station dots coloured by
// confirmation, the own station, a locator grid that follows the zoom and a
// label naming the locator under the pointer. The built-in world draws with
// no network; the online detail map is added over it and falls back to it.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { GeoJSONSource, MapMouseEvent, Marker, Popup } from 'maplibre-gl';

import { Icon } from '../../../components/Icon';
import { locatorBounds, formatLocator } from '../../../geo/locator';
import { useLatest } from '../../../hooks/latest';
import { formatNumber, interfaceLanguage, qsoCount, translate } from '../../../i18n';
import { openMapCopyright } from '../../../bridge';
import { allPaints, boundsOfSquares, gridLevel, gridLines, keepBuiltIn, locatorAt, PALETTES, style, WORLD_BOUNDS } from '../../../maps';
import { useDarkTheme } from '../../../theme';
import { maplibregl, type MapLibreMap } from './engine';
import { centreOf, groupFeatures, groupStations, rectangleFeature, type MapData, type MapLayerKind } from './groups';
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

// Creates the map once per mount; null when the window has no WebGL.
function createMap(container: HTMLElement, dark: boolean, online: boolean): MapLibreMap | null {
  try {
    const map = new maplibregl.Map({
      container,
      style: style(dark ? PALETTES.dark : PALETTES.light, online, interfaceLanguage()),
      bounds: WORLD_BOUNDS,
      minZoom: 0,
      maxZoom: 12,
      maxPitch: 0,
      dragRotate: false,
      pitchWithRotate: false,
      touchPitch: false,
      renderWorldCopies: true,
      attributionControl: false,
    });
    map.touchZoomRotate.disableRotation();
    map.keyboard.disableRotation();
    return map;
  } catch {
    return null;
  }
}

const setData = (map: MapLibreMap, id: string, data: GeoJSON.FeatureCollection | GeoJSON.Feature) =>
  (map.getSource(id) as GeoJSONSource | undefined)?.setData(data);
const NOTHING: GeoJSON.FeatureCollection = { type: 'FeatureCollection', features: [] };

// eslint-disable-next-line max-lines-per-function -- not yet split into parts
export default function LogMap(props: LogMapProps) {
  const { data, layer, place, myGrid, selected } = props;
  const confirmations = props.confirmations ?? true;
  const dark = useDarkTheme();
  const container = useRef<HTMLDivElement>(null);
  const mapRef = useRef<MapLibreMap | null>(null);
  const [online] = useState(readMapOnline);
  const [detailShown, setDetailShown] = useState(online);
  const [detailFailed, setDetailFailed] = useState(false);
  const [noWebgl, setNoWebgl] = useState(false);
  const [loaded, setLoaded] = useState(false);
  // What the map last finished drawing: busy until it shows what it is given now.
  const wanted = useMemo(() => ({ data, layer, place, myGrid, confirmations, dark }), [data, layer, place, myGrid, confirmations, dark]);
  const [drawn, setDrawn] = useState<typeof wanted | null>(null);
  const onPlace = useLatest(props.onPlace);
  const darkNow = useLatest(dark);

  const { groups, invalid } = useMemo(() => groupStations(data?.stations ?? [], layer), [data, layer]);

  useEffect(() => {
    const el = container.current;
    if (!el) return;
    const map = createMap(el, darkNow.current, online);
    if (!map) {
      setNoWebgl(true);
      return;
    }
    mapRef.current = map;
    if (online)
      keepBuiltIn(map, () => {
        setDetailShown(false);
        setDetailFailed(true);
      });

    let popup: Popup | null = null;
    for (const id of ['squares', 'stations']) {
      map.on('click', id, (e) => {
        const grid = e.features?.[0]?.properties?.grid;
        if (typeof grid === 'string') onPlace.current(grid);
      });
      map.on('mousemove', id, (e) => {
        map.getCanvas().style.cursor = 'pointer';
        const label = String(e.features?.[0]?.properties?.label ?? '');
        const shown = (popup ??= new maplibregl.Popup({ closeButton: false, closeOnClick: false, offset: 8 }));
        // Callsigns come from outside: text, never markup.
        shown.setLngLat(e.lngLat).setText(label).addTo(map);
      });
      map.on('mouseleave', id, () => {
        map.getCanvas().style.cursor = '';
        popup?.remove();
        popup = null;
      });
    }

    // The locator cell under the pointer, at the precision the zoom shows.
    let hovered = '';
    let cellLabel: Marker | null = null;
    const showCell = (key: string) => {
      if (key === hovered) return;
      hovered = key;
      const rect = key ? locatorBounds(key) : null;
      setData(map, 'hover', rectangleFeature(rect));
      cellLabel?.remove();
      cellLabel = null;
      if (rect) {
        const el = document.createElement('span');
        el.className = 'map-cell-label';
        el.textContent = formatLocator(key);
        cellLabel = new maplibregl.Marker({ element: el, anchor: 'bottom-right' })
          .setLngLat([rect.lon + rect.width, rect.lat + rect.height])
          .addTo(map);
      }
    };
    map.on('mousemove', (e: MapMouseEvent) => {
      const level = gridLevel(map.getZoom());
      showCell(level ? locatorAt(e.lngLat.lng, e.lngLat.lat, level) : '');
    });
    map.getCanvas().addEventListener('mouseleave', () => showCell(''));

    const drawGrid = () => {
      const level = gridLevel(map.getZoom());
      if (!level) showCell('');
      const b = map.getBounds();
      const lines = level ? gridLines(level, { west: b.getWest(), south: b.getSouth(), east: b.getEast(), north: b.getNorth() }) : [];
      setData(map, 'grid', { type: 'Feature', properties: {}, geometry: { type: 'MultiLineString', coordinates: lines } });
    };
    map.on('load', () => {
      drawGrid();
      setLoaded(true);
    });
    map.on('moveend', drawGrid);
    return () => {
      mapRef.current = null;
      map.remove();
    };
  }, [online, onPlace, darkNow]);

  // Drawn whenever what the map shows changes.
  useEffect(() => {
    const map = mapRef.current;
    if (!map || !loaded) return;
    const features = groupFeatures(groups, layer, place, confirmations);
    setData(map, 'squares', layer === 'grids' ? features : NOTHING);
    setData(map, 'stations', layer === 'stations' ? features : NOTHING);
    const own = locatorBounds(myGrid);
    setData(map, 'own', own ? { type: 'Feature', properties: {}, geometry: { type: 'Point', coordinates: centreOf(own) } } : NOTHING);
    map.once('idle', () => setDrawn(wanted));
  }, [loaded, wanted, groups, layer, place, myGrid, confirmations]);

  // The theme by repainting, without a new style.
  useEffect(() => {
    const map = mapRef.current;
    if (!map || !loaded) return;
    for (const [id, property, value] of allPaints(dark ? PALETTES.dark : PALETTES.light, online)) {
      if (map.getLayer(id)) map.setPaintProperty(id, property as Parameters<MapLibreMap['setPaintProperty']>[1], value as never);
    }
    map.once('idle', () => setDrawn(wanted));
  }, [loaded, dark, online, wanted]);

  // The contact chosen in the log chooses its place.
  const placeNow = useLatest(place);
  useEffect(() => {
    if (placeNow.current || !selected) return;
    const group = groups.find((g) => g.stations.some((s) => s.id === selected));
    if (group) onPlace.current(group.key);
    // Only a change of the contact or of the layer moves the place; new data keeps it.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selected, layer]);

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

  const fit = () => {
    const map = mapRef.current;
    if (!map) return;
    if (groups.length === 0) return map.fitBounds(WORLD_BOUNDS, { duration: FIT.duration });
    const rects = groups.map((g) => ({ west: g.rect.lon, south: g.rect.lat, width: g.rect.width, height: g.rect.height }));
    map.fitBounds(boundsOfSquares(rects), FIT);
  };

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
        {!noWebgl && (
          <div className="log-map-controls">
            <button type="button" className="icon-button" aria-label={translate('Powiększ mapę')} onClick={() => mapRef.current?.zoomIn()}>
              <Icon name="plus" />
            </button>
            <button type="button" className="icon-button" aria-label={translate('Pomniejsz mapę')} onClick={() => mapRef.current?.zoomOut()}>
              <Icon name="minus" />
            </button>
            <button type="button" className="icon-button" aria-label={translate('Dopasuj do QSO')} title={translate('Dopasuj do QSO')} onClick={fit}>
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
        )}
        {!noWebgl && detailShown && (
          <button type="button" className="map-attribution" onClick={() => void openMapCopyright().catch(() => {})}>
            {translate('© współtwórcy OpenStreetMap')}
          </button>
        )}
      </div>
      <div className={noWebgl ? 'map-places' : 'map-places visually-hidden'}>
        <h2>{translate('Miejsca na mapie')}</h2>
        <ul>
          {groups.map((g) => (
            <li key={g.key}>
              <button type="button" aria-pressed={g.key === place} onClick={() => props.onPlace(g.key)}>
                {translate('{0}: {1}, stacje: {2}', { 0: g.key, 1: qsoCount(g.count), 2: formatNumber(g.stations.length) })}
              </button>
            </li>
          ))}
        </ul>
      </div>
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
      {props.children}
    </div>
  );
}

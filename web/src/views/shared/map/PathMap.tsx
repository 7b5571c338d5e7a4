// The small map of the contact context: the great-circle path from the own
// station to the other one, or, dashed, to the middle of its country, with
// both 4-character squares. It sizes its own height so the path fits.
import { useEffect, useRef, useState } from 'react';
import type { GeoJSONSource, LngLatBoundsLike, StyleSpecification } from 'maplibre-gl';

import { locatorBounds, locatorCentre } from '../../../geo/locator';
import { translate, interfaceLanguage } from '../../../i18n';
import { openMapCopyright } from '../../../bridge';
import {
  DETAIL_LABEL_LAYERS,
  emptySource,
  geography,
  greatCirclePath,
  keepBuiltIn,
  MARKS_SOURCE,
  mercatorHeight,
  PALETTES,
  pathBounds,
  style,
} from '../../../maps';
import { useDarkTheme } from '../../../theme';
import { maplibregl, type MapLibreMap } from './engine';
import { rectangleFeature } from './groups';
import { readMapOnline } from '../mapOnline';
import './map.css';

export interface PathMapProps {
  myGrid: string;
  grid: string;
  place?: { latitude: number; longitude: number } | null;
}

const PADDING = 10;
const MAX_HEIGHT = 260;
const KEPT = new Set(['water', 'land', 'graticule', 'coast', 'borders']);
const LABELS = new Set<string>(DETAIL_LABEL_LAYERS);

const centreOf = (text: string) => (text.trim().length >= 4 ? locatorCentre(text) : null);

function pathStyle(dark: boolean, online: boolean, world: GeoJSON.FeatureCollection): StyleSpecification {
  const palette = dark ? PALETTES.dark : PALETTES.light;
  const base = style(palette, online, interfaceLanguage(), world);
  const layers = base.layers.filter((l) => KEPT.has(l.id) || (l.id.startsWith('detail-') && !LABELS.has(l.id)));
  const sources = { ...base.sources };
  for (const id of ['grid', 'hover', MARKS_SOURCE]) delete sources[id];
  for (const id of ['mine', 'theirs', 'path', 'ends']) sources[id] = emptySource();
  layers.push(
    { id: 'mine', type: 'line', source: 'mine', paint: { 'line-color': palette.own, 'line-width': 1.5 } },
    { id: 'theirs', type: 'line', source: 'theirs', paint: { 'line-color': palette.theirs, 'line-width': 1.5 } },
    {
      id: 'path',
      type: 'line',
      source: 'path',
      layout: { 'line-cap': 'round', 'line-join': 'round' },
      // Dashed for a rough path, set when it is drawn.
      paint: { 'line-color': palette.edge[1], 'line-width': 2 },
    },
    {
      id: 'ends',
      type: 'circle',
      source: 'ends',
      paint: {
        'circle-radius': 2.5,
        'circle-color': ['case', ['==', ['get', 'own'], true], palette.own, palette.theirs],
        'circle-stroke-color': palette.ring,
        'circle-stroke-width': 1,
        'circle-opacity': ['interpolate', ['linear'], ['zoom'], 3, 1, 4, ['case', ['==', ['get', 'inSquare'], true], 0, 1]],
        'circle-stroke-opacity': ['interpolate', ['linear'], ['zoom'], 3, 1, 4, ['case', ['==', ['get', 'inSquare'], true], 0, 1]],
      },
    },
  );
  return { ...base, sources, layers };
}

// Null when the window has no WebGL.
function createPathMap(container: HTMLElement, dark: boolean, online: boolean, world: GeoJSON.FeatureCollection): MapLibreMap | null {
  try {
    return new maplibregl.Map({
      container,
      style: pathStyle(dark, online, world),
      interactive: false,
      // Sized by PathMap's own observer.
      trackResize: false,
      renderWorldCopies: true,
      attributionControl: false,
      fadeDuration: 0,
    });
  } catch {
    return null;
  }
}

const square4 = (text: string) => (text.trim().length >= 4 ? locatorBounds(text.trim().slice(0, 4)) : null);

export default function PathMap({ myGrid, grid, place }: PathMapProps) {
  const dark = useDarkTheme();
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLDivElement>(null);
  const mapRef = useRef<MapLibreMap | null>(null);
  // The ends the map shows: a call emptied and typed again hides the map
  // and shows the same path, which is not drawn again.
  const drawn = useRef('');
  const [online] = useState(readMapOnline);
  const [detailShown, setDetailShown] = useState(online);
  const [loaded, setLoaded] = useState(false);
  const [failed, setFailed] = useState(false);

  const own = centreOf(myGrid);
  const theirs = centreOf(grid);
  const far = theirs ?? (place ? { lat: place.latitude, lon: place.longitude } : null);
  const rough = !theirs;
  const shown = !!own && !!far;

  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    let map: MapLibreMap | null = null;
    let resized: ResizeObserver | null = null;
    let gone = false;
    // A path is drawn at any zoom, so with the detailed world from the start.
    void geography().then((world) => {
      if (gone) return;
      const made = createPathMap(el, dark, online, world);
      if (!made) {
        setFailed(true);
        return;
      }
      map = made;
      mapRef.current = made;
      drawn.current = '';
      if (online) keepBuiltIn(made, () => setDetailShown(false));
      made.on('load', () => setLoaded(true));
      // The map hides whenever the call is empty. Following that down to no
      // size would draw the whole world again each time it shows: hidden, or
      // shown again at its size, the canvas keeps what it last drew.
      resized =
        typeof ResizeObserver === 'undefined'
          ? null
          : new ResizeObserver(() => {
              const width = el.clientWidth;
              const height = el.clientHeight;
              const drawn = made.getCanvas();
              if (!width || !height || (width === drawn.clientWidth && height === drawn.clientHeight)) return;
              made.resize();
              made.triggerRepaint();
            });
      resized?.observe(el);
    });
    return () => {
      gone = true;
      resized?.disconnect();
      mapRef.current = null;
      setLoaded(false);
      map?.remove();
    };
  }, [dark, online]);

  const key = JSON.stringify([own, far, rough, grid.trim().slice(0, 4), myGrid.trim().slice(0, 4)]);
  useEffect(() => {
    const map = mapRef.current;
    const el = box.current;
    if (!map || !loaded || !own || !far || !el || drawn.current === key) return;
    drawn.current = key;
    const points = greatCirclePath(own, far);
    const set = (id: string, data: GeoJSON.GeoJSON) => (map.getSource(id) as GeoJSONSource | undefined)?.setData(data);
    set('path', { type: 'Feature', properties: { rough }, geometry: { type: 'LineString', coordinates: points } });
    map.setPaintProperty('path', 'line-dasharray', rough ? [1.5, 2] : undefined);
    set('mine', rectangleFeature(square4(myGrid)));
    set('theirs', rough ? rectangleFeature(null) : rectangleFeature(square4(grid)));
    set('ends', {
      type: 'FeatureCollection',
      features: [
        { type: 'Feature', properties: { own: true, inSquare: true }, geometry: { type: 'Point', coordinates: points[0] } },
        { type: 'Feature', properties: { own: false, inSquare: !rough }, geometry: { type: 'Point', coordinates: points[points.length - 1] } },
      ],
    });

    el.style.height = '';
    map.resize();
    const width = el.clientWidth || 1;
    const minZoom = Math.max(0, Math.log2(width / 512));
    map.setMinZoom(minZoom);
    const fits = (b: [[number, number], [number, number]]) => {
      const camera = map.cameraForBounds(b as LngLatBoundsLike, { padding: PADDING });
      return !!camera && (camera.zoom ?? 0) >= minZoom;
    };
    const whole = pathBounds(points);
    const endsOnly = pathBounds([points[0], points[points.length - 1]]);
    const chosen = fits(whole) ? whole : endsOnly;
    if (!fits(chosen)) {
      const worldSize = 512 * 2 ** minZoom;
      const needed = Math.ceil(mercatorHeight(chosen[0][1], chosen[1][1], worldSize) + 2 * PADDING);
      el.style.height = `${Math.min(MAX_HEIGHT, needed)}px`;
      map.resize();
    }
    map.fitBounds(chosen as LngLatBoundsLike, { padding: PADDING, animate: false });
    // Drawn from the ends; `key` names them.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loaded, key]);

  if (failed) return null;
  return (
    <div ref={box} className="path-map" hidden={!shown}>
      <div
        ref={canvas}
        className="path-map-canvas"
        role="img"
        aria-busy={!loaded}
        aria-label={rough ? translate('Ścieżka do środka kraju korespondenta') : translate('Ścieżka do korespondenta')}
      />
      {detailShown && (
        <button
          type="button"
          className="map-attribution"
          aria-label={translate('© współtwórcy OpenStreetMap')}
          onClick={() => void openMapCopyright().catch(() => {})}
        >
          © OpenStreetMap
        </button>
      )}
    </div>
  );
}

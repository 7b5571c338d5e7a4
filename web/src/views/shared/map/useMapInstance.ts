// The map of LogMap, made once per mount: its pointer handlers, the label of
// the locator cell under the pointer and the grid that follows the zoom.
import { useEffect, useRef, useState, type RefObject } from 'react';
import type { GeoJSONSource, MapMouseEvent, Marker, Popup } from 'maplibre-gl';

import { locatorBounds, formatLocator } from '../../../geo/locator';
import { interfaceLanguage } from '../../../i18n';
import { geography, geojsonSource, gridLevel, gridLines, keepBuiltIn, locatorAt, PALETTES, style, WORLD_BOUNDS, WORLD_SOURCE } from '../../../maps';
import { maplibregl, type MapLibreMap } from './engine';
import { rectangleFeature } from './groups';

export type SourceData = GeoJSON.FeatureCollection | GeoJSON.Feature;
// The data of the sources that show the log, by source id: the squares or
// the stations, and the own station, all in one; null before there is any.
export type DrawnSources = Record<'marks', SourceData | null>;

// Creates the map once per mount, its sources holding `sources`; null when
// the window has no WebGL. A source without data has its layers hidden.
function createMap(container: HTMLElement, dark: boolean, online: boolean, sources: DrawnSources): MapLibreMap | null {
  const doc = style(dark ? PALETTES.dark : PALETTES.light, online, interfaceLanguage());
  for (const [id, data] of Object.entries(sources)) {
    if (data) doc.sources[id] = geojsonSource(data);
    else for (const layer of doc.layers) if ('source' in layer && layer.source === id) layer.layout = { ...layer.layout, visibility: 'none' };
  }
  try {
    const map = new maplibregl.Map({
      container,
      style: doc,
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

export const setData = (map: MapLibreMap, id: string, data: GeoJSON.FeatureCollection | GeoJSON.Feature) =>
  (map.getSource(id) as GeoJSONSource | undefined)?.setData(data);

// Gives the map's world source the detailed world, unless the map is gone
// meanwhile. Its tiles are cut again while the coarse ones stay drawn, so
// nothing blinks.
async function refineWorld(map: MapLibreMap, alive: () => boolean): Promise<void> {
  const detailed = await geography();
  if (alive()) await setData(map, WORLD_SOURCE, detailed);
}

// Gives a source of DrawnSources its data. The layers of a source without
// data stay hidden, so that the workers cut no tiles of it; they show once
// the workers hold this data, as tiles asked for sooner would be cut from the
// old data and then again from the new. A source's 'content' event does not
// tell which data it is for: the style's empty data may still be on its way
// when this is given, so the wait is on setData's own promise. `shown` holds
// what each source of this map was given last, and takes this data.
export function showData(map: MapLibreMap, shown: Map<string, SourceData | null>, id: string, data: SourceData | null) {
  const layers = map.getLayersOrder().filter((l) => map.getLayer(l)?.source === id);
  const show = (visibility: 'visible' | 'none') => {
    for (const l of layers) map.setLayoutProperty(l, 'visibility', visibility);
  };
  shown.set(id, data);
  if (!data) return show('none');
  const hidden = layers.some((l) => map.getLayoutProperty(l, 'visibility') === 'none');
  const held = setData(map, id, data);
  if (!hidden || !held) return;
  // Unless newer data, or none, has taken over; a map removed meanwhile
  // has no style left to show them in.
  held.then(() => shown.get(id) === data && show('visible')).catch(() => {});
}

// A click on a square or a station chooses its place; hovering names it.
function followFeatures(map: MapLibreMap, onPlace: RefObject<(key: string) => void>) {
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
}

// The locator cell under the pointer, at the precision the zoom shows; the
// returned function shows a cell by its key, or none for ''.
function followCell(map: MapLibreMap): (key: string) => void {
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
  return showCell;
}

export function useMapInstance(
  container: RefObject<HTMLDivElement | null>,
  online: boolean,
  onPlace: RefObject<(key: string) => void>,
  darkNow: RefObject<boolean>,
  sourcesNow: RefObject<DrawnSources>,
) {
  const mapRef = useRef<MapLibreMap | null>(null);
  // What each source of DrawnSources was last given.
  const shown = useRef(new Map<string, SourceData | null>());
  // Gives the map the detailed world, once.
  const refine = useRef(() => {});
  // The theme the map's paints are in: the one it was made with, until the
  // log map repaints it.
  const paintedRef = useRef<boolean | null>(null);
  const [detailShown, setDetailShown] = useState(online);
  const [detailFailed, setDetailFailed] = useState(false);
  const [noWebgl, setNoWebgl] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [ready, setReady] = useState(false);

  useEffect(() => {
    const el = container.current;
    if (!el) return;
    const makeMap = (): MapLibreMap | null => {
      const first = sourcesNow.current;
      const map = createMap(el, darkNow.current, online, first);
      if (!map) {
        setNoWebgl(true);
        return null;
      }
      mapRef.current = map;
      paintedRef.current = darkNow.current;
      shown.current = new Map(Object.entries(first));
      if (online)
        keepBuiltIn(map, () => {
          setDetailShown(false);
          setDetailFailed(true);
        });

      followFeatures(map, onPlace);
      const showCell = followCell(map);

      // The detailed world once the map shows the log (LogMap calls
      // refine), or at the first zoom if it never does: any sooner, it
      // takes the page's and the workers' time from the log's marks. Handing
      // it to the workers keeps the page busy for a hundred ms or more, so
      // it waits for the frame that shows the map drawn and for the one
      // after it: a task queued behind the first frame (input, a reply)
      // would otherwise wait for it, as its timer can run first.
      let refined = false;
      const refineNow = () => {
        if (refined) return;
        refined = true;
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => void refineWorld(map, () => mapRef.current === map))));
      };
      refine.current = refineNow;
      map.once('zoomstart', refineNow);

      // The style starts with no grid; each new data makes the workers tile
      // the source again, so an empty grid is not set twice.
      let gridShown = false;
      const drawGrid = () => {
        const level = gridLevel(map.getZoom());
        if (!level) showCell('');
        if (!level && !gridShown) return;
        gridShown = !!level;
        const b = map.getBounds();
        const lines = level ? gridLines(level, { west: b.getWest(), south: b.getSouth(), east: b.getEast(), north: b.getNorth() }) : [];
        setData(map, 'grid', { type: 'Feature', properties: {}, geometry: { type: 'MultiLineString', coordinates: lines } });
      };
      // The sources take data as soon as the style has made them: tiled with
      // the world's first tiles, not in a second round after the map loaded.
      map.once('style.load', () => {
        drawGrid();
        setReady(true);
      });
      map.on('load', () => setLoaded(true));
      map.on('moveend', drawGrid);
      return map;
    };
    let made: MapLibreMap | null = null;
    // Made on the next turn: the view's own effects, which ask for the map's
    // data, run after this one, and the request need not wait for the map's
    // set-up (a style, a GL context, the world posted to the workers).
    const timer = setTimeout(() => {
      made = makeMap();
    });
    return () => {
      clearTimeout(timer);
      mapRef.current = null;
      made?.remove();
    };
  }, [container, online, onPlace, darkNow, sourcesNow]);

  return { mapRef, detailShown, detailFailed, noWebgl, loaded, ready, shown, refine, paintedRef };
}

// The map's style document: the built-in world and the log's layers, and,
// with the online detail map on, the vector layers of the detail archive.
// The theme is changed by repainting (allPaints), never by a new style.
import type { FeatureCollection } from 'geojson';
import type { ExpressionSpecification, GeoJSONSourceSpecification, LayerSpecification, StyleSpecification } from 'maplibre-gl';

import { coarseGeography, WORLD_SOURCE, type WorldPart } from './geography';
import { GRID_MIN_ZOOM } from './grid';
import { DETAIL_PALETTES, themeOf, type DetailPalette, type Palette } from './palettes';

export const DETAIL_SOURCE = 'detail';
export const DETAIL_URL = 'pmtiles://korvale-basemap';
export const GLYPHS_URL = 'korvale-glyphs://{fontstack}/{range}';
export const DETAIL_MIN_ZOOM = 4;
export const DETAIL_LABEL_LAYERS = ['detail-countries', 'detail-regions-names', 'detail-places'] as const;

export type PaintEntry = [layer: string, property: string, value: unknown];

// A tile's buffer, the part of its neighbours it carries, need only cover
// what reaches over its edge: the widest line's half and its smoothing
// (circles are drawn by the tile that holds their centre). The library's
// 128 px is a quarter of a tile on each side: at the world's zoom the one
// tile holds every square or coast within 90° of the antimeridian twice, and
// that tile is cut and drawn again for each copy of the world in view.
const TILE_BUFFER = 8;

export const geojsonSource = (data: GeoJSONSourceSpecification['data']): GeoJSONSourceSpecification => ({
  type: 'geojson',
  data,
  buffer: TILE_BUFFER,
});
export const emptySource = (): GeoJSONSourceSpecification => geojsonSource({ type: 'FeatureCollection', features: [] });

const byTone = (confirmed: string, worked: string, plain: string): ExpressionSpecification => [
  'match',
  ['get', 'tone'],
  'confirmed',
  confirmed,
  'worked',
  worked,
  plain,
];
// The squares' fills carry their see-through in their colour, by tone, so
// that their outline, which the fill's opacity would dim too, stays solid.
const withAlpha = (hex: string, alpha: number) => {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alpha})`;
};
const squareTones = (confirmed: string, worked: string, plain: string) =>
  byTone(withAlpha(confirmed, 0.8), withAlpha(worked, 0.45), withAlpha(plain, 0.6));
const accentOr = (accent: ExpressionSpecification | string, rest: ExpressionSpecification | string): ExpressionSpecification => [
  'case',
  ['==', ['get', 'active'], true],
  accent,
  rest,
];

// Every built-in colour, as (layer, paint property, value).
export function allPaints(p: Palette, online: boolean): PaintEntry[] {
  const out: PaintEntry[] = [
    ['water', 'background-color', p.water],
    ['land', 'fill-color', p.land],
    ['graticule', 'line-color', p.grid],
    ['grid', 'line-color', p.grid],
    ['coast', 'line-color', p.coast],
    ['borders', 'line-color', p.borders],
    ['squares', 'fill-color', accentOr(squareTones(p.square[0], p.square[0], p.square[0]), squareTones(p.confirmed, p.worked, p.square[1]))],
    ['squares', 'fill-outline-color', accentOr(p.edge[0], byTone(p.confirmedEdge, p.workedEdge, p.edge[1]))],
    ['hover', 'line-color', p.hover],
    ['stations', 'circle-color', accentOr(p.station[0], byTone(p.confirmed, p.worked, p.station[1]))],
    ['stations', 'circle-stroke-color', p.ring],
    ['own', 'circle-color', p.own],
    ['own', 'circle-stroke-color', p.ring],
  ];
  return online ? [...out, ...detailPaints(DETAIL_PALETTES[themeOf(p)])] : out;
}

export function detailPaints(d: DetailPalette): PaintEntry[] {
  const labels = DETAIL_LABEL_LAYERS.flatMap((id): PaintEntry[] => [
    [id, 'text-color', id === 'detail-places' ? d.label : d.labelMinor],
    [id, 'text-halo-color', d.halo],
  ]);
  return [
    ['detail-earth', 'fill-color', d.land],
    [
      'detail-cover',
      'fill-color',
      [
        'match',
        ['get', 'kind'],
        'forest',
        d.forest,
        ['grassland', 'scrub', 'farmland'],
        d.grass,
        'glacier',
        d.ice,
        'barren',
        d.sand,
        'rgba(0,0,0,0)',
      ],
    ],
    ['detail-water', 'fill-color', d.water],
    ['detail-rivers', 'line-color', d.river],
    ['detail-regions', 'line-color', d.region],
    ['detail-borders', 'line-color', d.borders],
    ...labels,
  ];
}

// The paints grouped by layer.
export function paintsOf(entries: PaintEntry[]): Map<string, Record<string, unknown>> {
  const out = new Map<string, Record<string, unknown>>();
  for (const [layer, property, value] of entries) out.set(layer, { ...(out.get(layer) ?? {}), [property]: value });
  return out;
}

const localName = (language: string): ExpressionSpecification => ['coalesce', ['get', `name:${language}`], ['get', 'name:en'], ['get', 'name']];
const polygons: ExpressionSpecification = ['match', ['geometry-type'], ['Polygon', 'MultiPolygon'], true, false];
const linesOnly: ExpressionSpecification = ['match', ['geometry-type'], ['LineString', 'MultiLineString'], true, false];
const widthByZoom = (z1: number, w1: number, z2: number, w2: number): ExpressionSpecification => [
  'interpolate',
  ['linear'],
  ['zoom'],
  z1,
  w1,
  z2,
  w2,
];
const halo = { 'text-halo-width': 1.4 };

function detailLayers(): LayerSpecification[] {
  const base = { source: DETAIL_SOURCE, minzoom: DETAIL_MIN_ZOOM } as const;
  return [
    { ...base, id: 'detail-earth', type: 'fill', 'source-layer': 'earth' },
    { ...base, id: 'detail-cover', type: 'fill', 'source-layer': 'landcover' },
    { ...base, id: 'detail-water', type: 'fill', 'source-layer': 'water', filter: polygons },
    {
      ...base,
      id: 'detail-rivers',
      type: 'line',
      'source-layer': 'water',
      filter: linesOnly,
      paint: { 'line-width': widthByZoom(5, 0.5, 10, 1.6) },
    },
    {
      ...base,
      id: 'detail-regions',
      type: 'line',
      'source-layer': 'boundaries',
      filter: ['==', ['get', 'kind'], 'region'],
      paint: { 'line-width': widthByZoom(4, 0.4, 10, 1), 'line-dasharray': [3, 2] },
    },
    {
      ...base,
      id: 'detail-borders',
      type: 'line',
      'source-layer': 'boundaries',
      filter: ['==', ['get', 'kind'], 'country'],
      paint: { 'line-width': widthByZoom(4, 1, 10, 1.8) },
    },
  ];
}

function detailLabelLayers(language: string): LayerSpecification[] {
  const rank = (fallback: number): ExpressionSpecification => ['coalesce', ['get', 'population_rank'], fallback];
  return [
    {
      id: 'detail-countries',
      type: 'symbol',
      source: DETAIL_SOURCE,
      'source-layer': 'places',
      minzoom: 2,
      maxzoom: 7,
      filter: ['==', ['get', 'kind'], 'country'],
      layout: {
        'text-field': localName(language),
        'text-font': ['Noto Sans Medium'],
        'text-size': widthByZoom(2, 10, 6, 13),
        'text-transform': 'uppercase',
        'text-letter-spacing': 0.08,
        'text-max-width': 8,
      },
      paint: { ...halo },
    },
    {
      id: 'detail-regions-names',
      type: 'symbol',
      source: DETAIL_SOURCE,
      'source-layer': 'places',
      minzoom: 5,
      maxzoom: 9,
      filter: ['==', ['get', 'kind'], 'region'],
      layout: { 'text-field': localName(language), 'text-font': ['Noto Sans Italic'], 'text-size': 11, 'text-max-width': 8 },
      paint: { ...halo },
    },
    {
      id: 'detail-places',
      type: 'symbol',
      source: DETAIL_SOURCE,
      'source-layer': 'places',
      minzoom: DETAIL_MIN_ZOOM,
      filter: ['all', ['==', ['get', 'kind'], 'locality'], ['<=', ['coalesce', ['get', 'min_zoom'], 0], ['zoom']]],
      layout: {
        'text-field': ['case', ['>=', rank(0), 10], localName(language), ['coalesce', ['get', 'name'], localName(language)]],
        'text-font': ['case', ['to-boolean', ['get', 'capital']], ['literal', ['Noto Sans Medium']], ['literal', ['Noto Sans Regular']]],
        'text-size': ['interpolate', ['linear'], rank(5), 4, 10.5, 13, 14],
        'text-max-width': 8,
        'symbol-sort-key': ['-', 0, rank(0)],
      },
      paint: { ...halo },
    },
  ];
}

// Few sources: the workers send each source's tiles back one message at a
// time, with a frame drawn between them. The built-in world is one, the
// log's squares or stations with the own station another.
export const MARKS_SOURCE = 'marks';
const ofKind = (source: string, kind: string) => ({ source, filter: ['==', ['get', 'kind'], kind] as ExpressionSpecification });
const worldPart = (kind: WorldPart) => ofKind(WORLD_SOURCE, kind);
const marks = (kind: 'square' | 'station' | 'own') => ofKind(MARKS_SOURCE, kind);

// `world` is the built-in world the map starts with: the coarse one unless given.
export function style(palette: Palette, online: boolean, language = 'pl', world: FeatureCollection = coarseGeography()): StyleSpecification {
  const layers: LayerSpecification[] = [
    { id: 'water', type: 'background' },
    { id: 'land', type: 'fill', ...worldPart('land') },
    { id: 'graticule', type: 'line', ...worldPart('graticule'), paint: { 'line-width': 0.6, 'line-opacity': 0.6 } },
    // The grid and the hovered cell show only from the grid's zoom on;
    // below it their sources ask the workers for no tiles at all.
    { id: 'grid', type: 'line', source: 'grid', minzoom: GRID_MIN_ZOOM, paint: { 'line-width': 0.5, 'line-opacity': 0.45 } },
    { id: 'coast', type: 'line', ...worldPart('coast'), paint: { 'line-width': 0.8 } },
    { id: 'borders', type: 'line', ...worldPart('borders'), paint: { 'line-width': widthByZoom(1, 0.5, 6, 1.3) } },
    // The edges are the fill's own outline, drawn from the fill's vertices:
    // a line layer over thousands of squares had the workers build and the
    // map draw as much again.
    { id: 'squares', type: 'fill', ...marks('square') },
    { id: 'hover', type: 'line', source: 'hover', minzoom: GRID_MIN_ZOOM, paint: { 'line-width': 1.2, 'line-opacity': 0.8 } },
    { id: 'stations', type: 'circle', ...marks('station'), paint: { 'circle-radius': 5, 'circle-stroke-width': 1.5 } },
    { id: 'own', type: 'circle', ...marks('own'), paint: { 'circle-radius': 6.5, 'circle-stroke-width': 2 } },
  ];
  const doc: StyleSpecification = {
    version: 8,
    sources: {
      // The map library hands the sources to its workers in this order,
      // one after the other: the world and the marks fall to different ones.
      [WORLD_SOURCE]: geojsonSource(world),
      [MARKS_SOURCE]: emptySource(),
      grid: emptySource(),
      hover: emptySource(),
    },
    layers,
  };
  if (online) {
    const at = (id: string) => layers.findIndex((l) => l.id === id) + 1;
    layers.splice(at('squares'), 0, ...detailLabelLayers(language));
    layers.splice(at('land'), 0, ...detailLayers());
    for (const l of layers) if (l.id === 'coast' || l.id === 'borders') l.maxzoom = DETAIL_MIN_ZOOM;
    doc.glyphs = GLYPHS_URL;
    doc.sources[DETAIL_SOURCE] = { type: 'vector', url: DETAIL_URL };
  }
  const paints = paintsOf(allPaints(palette, online));
  for (const layer of layers) {
    const extra = paints.get(layer.id);
    if (extra) (layer as { paint?: object }).paint = { ...(layer.paint ?? {}), ...extra };
  }
  return doc;
}

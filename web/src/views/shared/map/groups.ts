// The log's stations grouped into what the map draws: one square per
// 4-character locator, or one dot per logged locator.
import type { Feature, FeatureCollection, Geometry } from 'geojson';

import type { MapRowsReply, MapStation } from '../../../generated/records';
import { formatLocator, locatorBounds, type Bounds } from '../../../geo/locator';
import { plural } from '../../../i18n';

export type MapLayerKind = 'grids' | 'stations';

// A station's id is its latest contact, which selects it.
export type { MapStation };
export type MapData = Pick<MapRowsReply, 'total' | 'unlocated' | 'stations'>;

export interface StationGroup {
  key: string;
  count: number;
  stations: MapStation[];
  confirmed: boolean;
  rect: Bounds;
}

export interface Grouping {
  groups: StationGroup[];
  invalid: number;
}

export function groupStations(stations: readonly MapStation[], layer: MapLayerKind): Grouping {
  const byKey = new Map<string, StationGroup>();
  let invalid = 0;
  for (const s of stations) {
    const rect0 = locatorBounds(s.grid);
    if (!rect0) {
      invalid += s.count;
      continue;
    }
    const key = layer === 'grids' ? s.grid.trim().slice(0, 4).toUpperCase() : formatLocator(s.grid.trim());
    let group = byKey.get(key);
    if (!group) {
      group = { key, count: 0, stations: [], confirmed: false, rect: locatorBounds(key) ?? rect0 };
      byKey.set(key, group);
    }
    group.count += s.count;
    group.stations.push(s);
    group.confirmed ||= s.channels.length > 0;
  }
  return { groups: [...byKey.values()], invalid };
}

export function groupLabel(g: StationGroup): string {
  if (g.stations.length === 1) return `${g.key} · ${g.stations[0].call}: ${g.count} QSO`;
  return `${g.key}: ${g.count} QSO · ${plural(g.stations.length, 'stacja', 'stacje', 'stacji')}`;
}

const rectangle = (r: Bounds): Geometry => ({
  type: 'Polygon',
  coordinates: [
    [
      [r.lon, r.lat],
      [r.lon + r.width, r.lat],
      [r.lon + r.width, r.lat + r.height],
      [r.lon, r.lat + r.height],
      [r.lon, r.lat],
    ],
  ],
});

export const centreOf = (r: Bounds): [number, number] => [r.lon + r.width / 2, r.lat + r.height / 2];

export function groupFeatures(groups: readonly StationGroup[], layer: MapLayerKind, place: string, confirmations: boolean): FeatureCollection {
  const features: Feature[] = groups.map((g) => ({
    type: 'Feature',
    properties: {
      grid: g.key,
      active: g.key === place,
      tone: confirmations ? (g.confirmed ? 'confirmed' : 'worked') : 'plain',
      label: groupLabel(g),
    },
    geometry: layer === 'grids' ? rectangle(g.rect) : { type: 'Point', coordinates: centreOf(g.rect) },
  }));
  return { type: 'FeatureCollection', features };
}

export const rectangleFeature = (r: Bounds | null): FeatureCollection => ({
  type: 'FeatureCollection',
  features: r ? [{ type: 'Feature', properties: {}, geometry: rectangle(r) }] : [],
});

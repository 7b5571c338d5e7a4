import { validateStyleMin } from '@maplibre/maplibre-gl-style-spec';
import { describe, expect, it, vi } from 'vitest';
import type { Map as MapLibreMap } from 'maplibre-gl';

import { allPaints, boundsOfSquares, gridLevel, gridLines, greatCirclePath, keepBuiltIn, locatorAt, PALETTES, pathBounds, style } from '.';

describe('locator grid', () => {
  it('shows the precision the zoom allows', () => {
    const cases: [number, 4 | 6 | null][] = [
      [0, null],
      [3.9, null],
      [4, 4],
      [8.99, 4],
      [9, 6],
      [12, 6],
    ];
    for (const [zoom, level] of cases) expect(gridLevel(zoom), `zoom ${zoom}`).toBe(level);
  });

  it('names the locator under a point, clamped to the world', () => {
    const cases: [number, number, number, string][] = [
      [21.0, 52.2, 6, 'KO02ME'],
      [21.0, 52.2, 4, 'KO02'],
      [-72.5, 41.7, 4, 'FN31'],
      [180, 90, 6, 'RR99XX'],
      [-180, -90, 2, 'AA'],
      [-0.000001, -0.000001, 4, 'II99'],
    ];
    for (const [lon, lat, n, want] of cases) expect(locatorAt(lon, lat, n), `${lon},${lat}`).toBe(want);
  });

  it('draws lines on the squares edges within the view only', () => {
    const lines = gridLines(4, { west: 14.3, south: 49.2, east: 18.7, north: 51.5 });
    const meridians = lines.filter((l) => l[0][0] === l[1][0]).map((l) => l[0][0]);
    const parallels = lines.filter((l) => l[0][1] === l[1][1]).map((l) => l[0][1]);
    expect(meridians).toEqual([14, 16, 18, 20]);
    expect(parallels).toEqual([49, 50, 51, 52]);
    expect(lines[0]).toEqual([
      [14, 49],
      [14, 52],
    ]);
    // Subsquares: 1/24° apart, never past the poles' cut at ±85.
    const fine = gridLines(6, { west: 20, south: 84.9, east: 20.1, north: 86 });
    expect(fine.every((l) => l.every(([, lat]) => lat <= 85))).toBe(true);
    expect(fine.filter((l) => l[0][0] === l[1][0])).toHaveLength(3);
  });

  it('fits squares across the antimeridian by the narrower side', () => {
    const across = boundsOfSquares([
      { west: 170, south: 10, width: 2, height: 1 },
      { west: -176, south: -20, width: 2, height: 1 },
    ]);
    expect(across).toEqual([
      [170, -20],
      [186, 11],
    ]);
    const europe = boundsOfSquares([
      { west: 20, south: 52, width: 2, height: 1 },
      { west: -4, south: 40, width: 2, height: 1 },
      { west: 14, south: 88, width: 2, height: 1 },
    ]);
    expect(europe).toEqual([
      [-4, 40],
      [22, 85],
    ]);
  });
});

describe('style', () => {
  const ids = (online: boolean) => style(PALETTES.light, online).layers.map((l) => l.id);

  it('is a valid style in both themes, with and without the detail map', () => {
    for (const palette of [PALETTES.light, PALETTES.dark]) {
      for (const online of [false, true]) expect(validateStyleMin(style(palette, online, 'en'))).toEqual([]);
    }
  });

  it('puts the detail layers over the land and its labels over the squares', () => {
    expect(ids(false)).toEqual(['water', 'land', 'graticule', 'grid', 'coast', 'borders', 'squares', 'hover', 'stations', 'own']);
    const online = ids(true);
    expect(online.slice(0, 8)).toEqual([
      'water',
      'land',
      'detail-earth',
      'detail-cover',
      'detail-water',
      'detail-rivers',
      'detail-regions',
      'detail-borders',
    ]);
    expect(online.slice(online.indexOf('squares') + 1, online.indexOf('hover'))).toEqual([
      'detail-countries',
      'detail-regions-names',
      'detail-places',
    ]);
    const doc = style(PALETTES.dark, true);
    expect(doc.glyphs).toBe('korvale-glyphs://{fontstack}/{range}');
    expect(doc.sources.detail).toEqual({ type: 'vector', url: 'pmtiles://korvale-basemap' });
    expect(doc.layers.filter((l) => l.id === 'coast' || l.id === 'borders').map((l) => l.maxzoom)).toEqual([4, 4]);
    expect(style(PALETTES.dark, false).layers.find((l) => l.id === 'coast')?.maxzoom).toBeUndefined();
  });

  it('draws the squares’ edges solid: each tone’s see-through is in its fill colour alone', () => {
    for (const palette of [PALETTES.light, PALETTES.dark]) {
      const squares = style(palette, false).layers.find((l) => l.id === 'squares') as { paint: Record<string, unknown> };
      expect(squares.paint['fill-opacity']).toBeUndefined();
      const fills = JSON.stringify(squares.paint['fill-color']).match(/rgba\([^)]*\)/g) ?? [];
      expect(new Set(fills.map((c) => c.split(',').pop()))).toEqual(new Set([' 0.8)', ' 0.45)', ' 0.6)']));
      expect(JSON.stringify(squares.paint['fill-outline-color'])).not.toContain('rgba');
    }
  });

  it('repaints every colour of the theme, the detail ones only with the detail map', () => {
    const own = (online: boolean, dark: boolean) =>
      allPaints(dark ? PALETTES.dark : PALETTES.light, online).find(([l, p]) => l === 'own' && p === 'circle-color')?.[2];
    expect(own(false, true)).toBe('#f2f2f0');
    expect(own(false, false)).toBe('#1f2328');
    const layers = (online: boolean) => new Set(allPaints(PALETTES.dark, online).map(([l]) => l));
    expect([...layers(true)].filter((l) => l.startsWith('detail-'))).toHaveLength(9);
    expect([...layers(false)].some((l) => l.startsWith('detail-'))).toBe(false);
    // The detail land follows the theme too.
    expect(allPaints(PALETTES.dark, true)).toContainEqual(['detail-earth', 'fill-color', '#1b2a2b']);
  });
});

describe('keepBuiltIn', () => {
  function fakeMap() {
    const handlers: ((e: unknown) => void)[] = [];
    const layers = style(PALETTES.light, true).layers;
    const map = {
      on: (_: string, h: (e: unknown) => void) => handlers.push(h),
      getStyle: () => ({ layers }),
      getLayer: (id: string) => layers.find((l) => l.id === id),
      setLayoutProperty: vi.fn(),
      setLayerZoomRange: vi.fn(),
    };
    return { map, fire: (e: unknown) => handlers.forEach((h) => h(e)) };
  }

  it('tolerates two tile errors and falls back at the third, once', () => {
    const { map, fire } = fakeMap();
    const onFail = vi.fn();
    keepBuiltIn(map as unknown as MapLibreMap, onFail);
    fire({ sourceId: 'detail', tile: {} });
    fire({ sourceId: 'land' });
    fire({ sourceId: 'detail', tile: {} });
    expect(onFail).not.toHaveBeenCalled();
    fire({ sourceId: 'detail', tile: {} });
    fire({ sourceId: 'detail', tile: {} });
    expect(onFail).toHaveBeenCalledTimes(1);
    const hidden = map.setLayoutProperty.mock.calls.map((c) => c[0]);
    expect(hidden).toHaveLength(9);
    expect(hidden.every((id: string) => id.startsWith('detail-'))).toBe(true);
    expect(map.setLayerZoomRange.mock.calls).toEqual([
      ['coast', 0, 24],
      ['borders', 0, 24],
    ]);
  });

  it('falls back at once when the source fails without a tile', () => {
    const { map, fire } = fakeMap();
    const onFail = vi.fn();
    keepBuiltIn(map as unknown as MapLibreMap, onFail);
    fire({ sourceId: 'detail' });
    expect(onFail).toHaveBeenCalledTimes(1);
  });
});

describe('path map', () => {
  const centre = (lat: number, lon: number) => ({ lat, lon });

  it('follows the great circle, north of both ends', () => {
    // JO91 to FN31, centre to centre.
    const path = greatCirclePath(centre(51.5, 19), centre(41.5, -73));
    expect(path).toHaveLength(65);
    expect(path[0]).toEqual([19, 51.5].map((v) => expect.closeTo(v, 9)));
    const north = Math.max(...path.map((p) => p[1]));
    expect(north).toBeCloseTo(57.4, 1);
    expect(path.at(-1)?.[0]).toBeCloseTo(-73, 9);
  });

  it('keeps a path over the antimeridian continuous', () => {
    const lons = greatCirclePath(centre(0, 170), centre(0, -170)).map((p) => p[0]);
    expect(lons[0]).toBeCloseTo(170, 9);
    expect(lons.at(-1)).toBeCloseTo(190, 9);
    expect(lons.every((v, i) => i === 0 || v > lons[i - 1])).toBe(true);
  });

  it('shows at least 700 km around identical ends, within ±80°', () => {
    const path = greatCirclePath(centre(52.5, 21), centre(52.5, 21));
    expect(path).toHaveLength(65);
    for (const [lon, lat] of path) expect([lon, lat]).toEqual([expect.closeTo(21, 9), expect.closeTo(52.5, 9)]);
    const [[w, s], [e, n]] = pathBounds(path);
    expect((n - s) * 111.2).toBeCloseTo(700, 6);
    expect((e - w) * 111.2 * Math.cos((52.5 * Math.PI) / 180)).toBeCloseTo(700, 6);
    const polar = pathBounds(greatCirclePath(centre(79, 0), centre(79, 40)));
    expect(polar[1][1]).toBe(80);
  });
});

import { act, cleanup, render } from '@testing-library/react';
import type { StyleSpecification } from 'maplibre-gl';
import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';

import { allPaints, geography, PALETTES } from '../../../maps';
import { applyTheme } from '../../../theme';

// A map engine that keeps its style and what each source is given, and
// fires its events when the test says.
const maps: FakeMap[] = [];
class FakeMap {
  style: StyleSpecification;
  given: [string, unknown][] = [];
  removed = false;
  private listeners = new Map<string, (() => void)[]>();
  private visibility = new Map<string, string>();
  touchZoomRotate = { disableRotation() {} };
  keyboard = { disableRotation() {} };
  constructor(options: { style: StyleSpecification }) {
    this.style = options.style;
    for (const l of options.style.layers) this.visibility.set(l.id, (l.layout as { visibility?: string } | undefined)?.visibility ?? 'visible');
    maps.push(this);
  }
  on(event: string, ...rest: unknown[]) {
    const f = rest[rest.length - 1] as () => void;
    if (rest.length === 1) this.listeners.set(event, [...(this.listeners.get(event) ?? []), f]);
  }
  once(event: string, f: () => void) {
    const once = () => {
      this.listeners.set(
        event,
        (this.listeners.get(event) ?? []).filter((g) => g !== once),
      );
      f();
    };
    this.on(event, once);
  }
  fire(event: string) {
    for (const f of this.listeners.get(event) ?? []) f();
  }
  getSource(id: string) {
    return { setData: async (data: unknown) => void this.given.push([id, data]) };
  }
  getLayersOrder = () => this.style.layers.map((l) => l.id);
  getLayer = (id: string) => this.style.layers.find((l) => l.id === id);
  getLayoutProperty = (id: string) => this.visibility.get(id);
  setLayoutProperty = (id: string, _: string, value: string) => this.visibility.set(id, value);
  painted: [string, string, unknown][] = [];
  setPaintProperty(id: string, property: string, value: unknown) {
    this.painted.push([id, property, value]);
  }
  repaints = 0;
  triggerRepaint() {
    this.repaints++;
  }
  getZoom = () => 0.6;
  getCanvas = () => document.createElement('canvas');
  remove() {
    this.removed = true;
  }
}
vi.mock('./engine', () => ({ maplibregl: { Map: FakeMap } }));

// Files share their modules: read the map afresh, bound to the fake, and
// leave none behind bound to it.
vi.resetModules();
const { default: LogMap, PLACES_PAGE } = await import('./LogMap');
afterAll(() => vi.resetModules());
afterEach(() => {
  cleanup();
  maps.length = 0;
});

const DATA = { total: 1, unlocated: 0, stations: [{ grid: 'JO91qs', call: 'SP9ABC', count: 1, channels: [], id: 'q1' }] };
const props = { selected: null, myGrid: 'KO02', layer: 'grids' as const, place: '', onPlace: () => {} };
const points = (world: unknown) => JSON.stringify(world).split('],[').length;
// Deadlines for what the page does on its next turns, generous for a busy machine.
const SOON = { timeout: 20_000 };
const worldGiven = (map: FakeMap) => map.given.filter(([id]) => id === 'world').map(([, data]) => data);

describe('the log map’s world', () => {
  it('opens with the coarse world and takes the detailed one once the log is drawn, once', async () => {
    render(<LogMap {...props} data={DATA} />);
    await vi.waitFor(() => expect(maps).toHaveLength(1), SOON);
    const map = maps[0];
    const detailed = await geography();
    const first = (map.style.sources.world as { data: unknown }).data;
    expect(points(first) * 5).toBeLessThan(points(detailed));

    act(() => map.fire('style.load'));
    act(() => map.fire('load'));
    await act(async () => {});
    expect(worldGiven(map)).toEqual([]);

    await act(async () => map.fire('idle'));
    await vi.waitFor(() => expect(worldGiven(map)).toEqual([detailed]), SOON);
    await act(async () => map.fire('zoomstart'));
    expect(worldGiven(map)).toEqual([detailed]);
  });

  it('takes the detailed world at the first zoom when the log never comes, and not into a map already gone', async () => {
    const { unmount } = render(<LogMap {...props} data={null} />);
    await vi.waitFor(() => expect(maps).toHaveLength(1), SOON);
    const map = maps[0];
    act(() => map.fire('style.load'));
    await act(async () => map.fire('idle'));
    expect(worldGiven(map)).toEqual([]);
    await act(async () => map.fire('zoomstart'));
    const detailed = await geography();
    await vi.waitFor(() => expect(worldGiven(map)).toEqual([detailed]), SOON);

    unmount();
    render(<LogMap {...props} data={null} />);
    await vi.waitFor(() => expect(maps).toHaveLength(2), SOON);
    const gone = maps[1];
    gone.fire('zoomstart');
    cleanup();
    await geography();
    await act(async () => {});
    expect(gone.removed).toBe(true);
    expect(worldGiven(gone)).toEqual([]);
  });
});

describe('the log map’s sources', () => {
  // The library's own buffer is a quarter of a tile: at the world's zoom
  // every mark near the antimeridian would be cut and drawn again.
  it('carry tiles with only a few pixels of their neighbours, the log’s data given at the start too', async () => {
    render(<LogMap {...props} data={DATA} />);
    await vi.waitFor(() => expect(maps).toHaveLength(1), SOON);
    const sources = Object.entries(maps[0].style.sources).filter(([, s]) => s.type === 'geojson');
    expect(sources.map(([id]) => id)).toEqual(expect.arrayContaining(['world', 'marks', 'grid', 'hover']));
    const buffers = Object.fromEntries(sources.map(([id, s]) => [id, (s as { buffer?: number }).buffer ?? 128]));
    for (const [id, buffer] of Object.entries(buffers)) expect({ [id]: buffer <= 16 && buffer >= 4 }).toEqual({ [id]: true });
    expect((maps[0].style.sources.marks as { data: { features: unknown[] } }).data.features.length).toBeGreaterThan(0);
  });
});

describe('the log map’s theme', () => {
  afterEach(() => applyTheme('system'));

  it('is repainted when the theme changes, and not when the map loads or takes new data', async () => {
    applyTheme('light');
    const { rerender } = render(<LogMap {...props} data={DATA} />);
    await vi.waitFor(() => expect(maps).toHaveLength(1), SOON);
    const map = maps[0];
    act(() => map.fire('style.load'));
    act(() => map.fire('load'));
    await act(async () => map.fire('idle'));
    rerender(<LogMap {...props} data={{ ...DATA, total: 2 }} />);
    await act(async () => map.fire('idle'));
    expect(map.painted).toEqual([]);

    act(() => applyTheme('dark'));
    expect(map.painted).toEqual(allPaints(PALETTES.dark, true));
    act(() => applyTheme('dark'));
    rerender(<LogMap {...props} data={DATA} />);
    await act(async () => map.fire('idle'));
    expect(map.painted).toHaveLength(allPaints(PALETTES.dark, true).length);
  });

  it('draws one more frame once the new colours are in, and counts as drawn only after it', async () => {
    applyTheme('light');
    const { container, rerender } = render(<LogMap {...props} data={DATA} />);
    await vi.waitFor(() => expect(maps).toHaveLength(1), SOON);
    const map = maps[0];
    const busy = () => container.querySelector('.log-map-canvas')?.getAttribute('aria-busy');
    act(() => map.fire('style.load'));
    act(() => map.fire('load'));
    await act(async () => map.fire('idle'));
    await vi.waitFor(() => expect(busy()).toBe('false'), SOON);
    expect(map.repaints).toBe(0);

    act(() => applyTheme('dark'));
    expect(busy()).toBe('true');
    await act(async () => map.fire('idle'));
    expect(map.repaints).toBe(1);
    expect(busy()).toBe('true');
    await act(async () => map.fire('idle'));
    expect(busy()).toBe('false');
    expect(map.repaints).toBe(1);

    // New data while the new colours still owe their frame: that frame,
    // drawn after the data's, leaves the map drawn.
    act(() => applyTheme('light'));
    rerender(<LogMap {...props} data={{ ...DATA, total: 2 }} />);
    await act(async () => map.fire('idle'));
    await act(async () => map.fire('idle'));
    expect(busy()).toBe('false');
  });
});

describe('the list of places', () => {
  // 450 squares: one in each of the first 450 fields' squares.
  const many = {
    total: 450,
    unlocated: 0,
    stations: Array.from({ length: 450 }, (_, i) => ({
      grid: `${String.fromCharCode(65 + (Math.floor(i / 100) % 18))}${String.fromCharCode(65 + (Math.floor(i / 10) % 10))}${i % 10}${Math.floor(i / 10) % 10}`,
      call: `SP${i}A`,
      count: 1,
      channels: [],
      id: `q${i}`,
    })),
  };
  const places = (root: HTMLElement) => [...root.querySelectorAll<HTMLButtonElement>('.map-places li button')];

  it('comes a page at a time, each page reached from the one before, the focus on its first place', async () => {
    const { container } = render(<LogMap {...props} data={many} />);
    await vi.waitFor(() => expect(places(container)).toHaveLength(PLACES_PAGE), SOON);
    const more = () => container.querySelector<HTMLButtonElement>('.map-places-more');
    expect(container.querySelector('.map-places')?.textContent).toContain(`Shown: ${PLACES_PAGE} of 450`);

    act(() => more()?.click());
    expect(places(container)).toHaveLength(2 * PLACES_PAGE);
    expect(document.activeElement).toBe(places(container)[PLACES_PAGE]);
    act(() => more()?.click());
    expect(places(container).map((b) => b.textContent)).toHaveLength(450);
    expect(new Set(places(container).map((b) => b.textContent)).size).toBe(450);
    expect(more()).toBeNull();
  });
});

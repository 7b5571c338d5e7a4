import { describe, expect, it, vi } from 'vitest';

vi.mock('./engine', () => ({ maplibregl: {} }));
const { showData } = await import('./useMapInstance');
type MapLibreMap = Parameters<typeof showData>[0];

type Listener = (e: { sourceId: string; sourceDataType: string }) => void;

// The layers of two sources, and what the workers were given: each setData
// settles only when `held` lets it, as the workers take their time.
function fakeMap(hidden: boolean) {
  const visibility: Record<string, string> = { squares: hidden ? 'none' : 'visible', own: hidden ? 'none' : 'visible', land: 'visible' };
  const source: Record<string, string> = { squares: 'marks', own: 'marks', land: 'world' };
  const listeners = new Set<Listener>();
  const given: unknown[] = [];
  const pending: (() => void)[] = [];
  const map = {
    getLayersOrder: () => Object.keys(source),
    getLayer: (id: string) => ({ source: source[id] }),
    getLayoutProperty: (id: string) => visibility[id],
    setLayoutProperty: (id: string, _name: string, value: string) => (visibility[id] = value),
    getSource: () => ({
      setData: (data: unknown) => {
        given.push(data);
        return new Promise<void>((resolve) => pending.push(resolve));
      },
    }),
    on: (_type: string, f: Listener) => listeners.add(f),
    off: (_type: string, f: Listener) => listeners.delete(f),
  };
  const fire = (sourceId: string, sourceDataType: string) => [...listeners].forEach((f) => f({ sourceId, sourceDataType }));
  // Lets the workers finish the nth setData, and the page's promises run.
  const held = async (n: number) => {
    pending[n]();
    await new Promise((r) => setTimeout(r));
  };
  // What the page records the sources were given last.
  const shown = new Map<string, GeoJSON.FeatureCollection | null>();
  return { map: map as unknown as MapLibreMap, shown, visibility, given, fire, held };
}

const DATA: GeoJSON.FeatureCollection = { type: 'FeatureCollection', features: [] };
const NEWER: GeoJSON.FeatureCollection = { type: 'FeatureCollection', features: [] };

describe('showData', () => {
  it('shows a hidden source once the workers hold the data it was given, and only its own layers', async () => {
    const m = fakeMap(true);
    showData(m.map, m.shown, 'marks', DATA);
    expect(m.given).toEqual([DATA]);
    // The style's empty data, still on its way when this was given, lands
    // first: its events are not this data's.
    m.fire('marks', 'metadata');
    m.fire('marks', 'content');
    m.fire('world', 'content');
    await new Promise((r) => setTimeout(r));
    expect(m.visibility).toEqual({ squares: 'none', own: 'none', land: 'visible' });
    await m.held(0);
    expect(m.visibility).toEqual({ squares: 'visible', own: 'visible', land: 'visible' });
  });

  it('shows a hidden source for the data given last, not for data it replaced', async () => {
    const m = fakeMap(true);
    showData(m.map, m.shown, 'marks', DATA);
    showData(m.map, m.shown, 'marks', NEWER);
    await m.held(0);
    expect(m.visibility.squares).toBe('none');
    await m.held(1);
    expect(m.visibility.squares).toBe('visible');

    // Left without data before the workers held it: hidden it stays.
    const n = fakeMap(true);
    showData(n.map, n.shown, 'marks', DATA);
    showData(n.map, n.shown, 'marks', null);
    await n.held(0);
    expect(n.given).toEqual([DATA]);
    expect(n.visibility).toEqual({ squares: 'none', own: 'none', land: 'visible' });
  });

  it('gives a shown source its data at once, and hides a source left without data', () => {
    const m = fakeMap(false);
    showData(m.map, m.shown, 'marks', DATA);
    expect(m.given).toEqual([DATA]);
    showData(m.map, m.shown, 'marks', null);
    expect(m.given).toEqual([DATA]);
    expect(m.visibility).toEqual({ squares: 'none', own: 'none', land: 'visible' });
  });
});

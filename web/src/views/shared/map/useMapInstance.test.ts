import { describe, expect, it, vi } from 'vitest';

vi.mock('./engine', () => ({ maplibregl: {} }));
const { showData } = await import('./useMapInstance');
type MapLibreMap = Parameters<typeof showData>[0];

type Listener = (e: { sourceId: string; sourceDataType: string }) => void;

// The layers of two sources, and what the workers were given.
function fakeMap(hidden: boolean) {
  const visibility: Record<string, string> = { squares: hidden ? 'none' : 'visible', own: hidden ? 'none' : 'visible', land: 'visible' };
  const source: Record<string, string> = { squares: 'marks', own: 'marks', land: 'world' };
  const listeners = new Set<Listener>();
  const given: unknown[] = [];
  const map = {
    getLayersOrder: () => Object.keys(source),
    getLayer: (id: string) => ({ source: source[id] }),
    getLayoutProperty: (id: string) => visibility[id],
    setLayoutProperty: (id: string, _name: string, value: string) => (visibility[id] = value),
    getSource: () => ({ setData: (data: unknown) => given.push(data) }),
    on: (_type: string, f: Listener) => listeners.add(f),
    off: (_type: string, f: Listener) => listeners.delete(f),
  };
  const fire = (sourceId: string, sourceDataType: string) => [...listeners].forEach((f) => f({ sourceId, sourceDataType }));
  return { map: map as unknown as MapLibreMap, visibility, given, fire, listeners };
}

const DATA: GeoJSON.FeatureCollection = { type: 'FeatureCollection', features: [] };

describe('showData', () => {
  it('shows a hidden source once the workers hold its data, and only its own layers', () => {
    const m = fakeMap(true);
    showData(m.map, 'marks', DATA);
    expect(m.given).toEqual([DATA]);
    m.fire('world', 'content');
    m.fire('marks', 'metadata');
    expect(m.visibility).toEqual({ squares: 'none', own: 'none', land: 'visible' });
    m.fire('marks', 'content');
    expect(m.visibility).toEqual({ squares: 'visible', own: 'visible', land: 'visible' });
    expect(m.listeners.size).toBe(0);
  });

  it('gives a shown source its data at once, and hides a source left without data', () => {
    const m = fakeMap(false);
    showData(m.map, 'marks', DATA);
    expect(m.given).toEqual([DATA]);
    expect(m.listeners.size).toBe(0);
    showData(m.map, 'marks', null);
    expect(m.given).toEqual([DATA]);
    expect(m.visibility).toEqual({ squares: 'none', own: 'none', land: 'visible' });
  });
});

import { act, cleanup, render } from '@testing-library/react';
import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';

// A map engine that records what the path map asks of it.
const maps: FakeMap[] = [];
class FakeMap {
  calls: string[] = [];
  private loaded: (() => void) | null = null;
  constructor() {
    maps.push(this);
  }
  on(event: string, f: () => void) {
    if (event === 'load') this.loaded = f;
  }
  load() {
    this.loaded?.();
  }
  getSource() {
    return { setData: () => this.calls.push('setData') };
  }
  setPaintProperty() {}
  resize() {
    this.calls.push('resize');
  }
  setMinZoom() {}
  cameraForBounds() {
    return { zoom: 5 };
  }
  fitBounds() {
    this.calls.push('fitBounds');
  }
  getCanvas() {
    return document.createElement('canvas');
  }
  triggerRepaint() {}
  remove() {}
}
vi.mock('./engine', () => ({ maplibregl: { Map: FakeMap } }));

// Files share their modules, so another file may have read the path map
// with the real engine already: read it afresh here, and leave none behind
// bound to the fake.
vi.resetModules();
const { default: PathMap } = await import('./PathMap');
afterAll(() => vi.resetModules());

afterEach(() => {
  cleanup();
  maps.length = 0;
});

describe('the path map', () => {
  const place = { latitude: 52.1, longitude: 19.4 };

  it('draws a path once: hidden with the call and shown again with the same ends, it draws nothing; other ends are drawn', async () => {
    const { rerender } = render(<PathMap myGrid="JO91" grid="" place={place} />);
    await vi.waitFor(() => expect(maps).toHaveLength(1), { timeout: 20_000 });
    act(() => maps[0].load());
    const fits = () => maps[0].calls.filter((c) => c === 'fitBounds').length;
    expect(fits()).toBe(1);

    rerender(<PathMap myGrid="JO91" grid="" place={null} />);
    rerender(<PathMap myGrid="JO91" grid="" place={{ ...place }} />);
    expect(fits()).toBe(1);

    rerender(<PathMap myGrid="JO91" grid="KO02" place={place} />);
    expect(fits()).toBe(2);
    rerender(<PathMap myGrid="JO91" grid="" place={place} />);
    expect(fits()).toBe(3);
  });
});

// The log map's floor: what the map library alone takes to draw what the
// log map draws, in the same page, beside the map tab's own time. It reads
// the page's map (through the React fiber of its container: the page keeps
// no other handle on it) and draws its style and features again with a map
// of the same class, in a container of the same size laid over the live
// one, from `new Map` to its first `idle` (every tile loaded, nothing left
// to draw); then it removes that map. Nothing of the page runs meanwhile:
// no request, no React, no list of places.
//
// `mapFloor` runs inside the page (Playwright's page.evaluate, or its text
// through the window's inspector) and answers, in ms from `new Map`:
// { constructed, styleLoaded, loaded, idle, drawn, and 'source ID' for each
// source once all its tiles are in }, with `squares`, `features`, `errors`
// (the map's error events: the detail map's source fails offline), `start`
// (the page's clock at `new Map`) and `owed` (how long the live map's frames
// were still being drawn once the page had sent them: a GPU process's
// backlog, next to nothing where the page draws as it calls). With
// { squares: false } the log's source is emptied, leaving the built-in world
// alone.
//
// The map library's code and its workers are warm by then: the map tab has
// just run it on the same features. For the floor of a page that has not
// opened the map tab, { capture: true } answers the log map's style, box and
// camera as JSON; a fresh program at the same point of its run keeps the
// class of a map it shows ({ keepClass: true }, the work screen's path map;
// its GeoJSON source's class too, as window.__korvaleFloorSource),
// is given that JSON as window.__korvaleFloorGiven, and { given: true } draws
// it there.
export async function mapFloor({ squares = true, capture = false, keepClass = false, given = false } = {}) {
  // A container's component holds its map in a ref among its hooks.
  const mapOf = (el) => {
    const fiberKey = Object.keys(el).find((k) => k.startsWith('__reactFiber$'));
    for (let f = fiberKey ? el[fiberKey] : null; f; f = f.return) {
      for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h; h = h.next) {
        const v = h.memoizedState?.current;
        if (v && typeof v.getStyle === 'function' && typeof v.getContainer === 'function' && v.getContainer() === el) return v;
      }
    }
    return null;
  };
  if (keepClass) {
    const map = [...document.querySelectorAll('.maplibregl-map')].map(mapOf).find(Boolean);
    if (!map) throw new Error('no map in the page');
    window.__korvaleFloorClass = map.constructor;
    const sources = Object.keys(map.getStyle().sources).map((id) => map.getSource(id));
    window.__korvaleFloorSource = sources.find((source) => source?.type === 'geojson')?.constructor;
    return true;
  }
  const deadline = (what, ms) => new Promise((_, reject) => setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms));
  const afterPaint = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
      }),
    );
  const WORLD = 'world';
  const MARKS = 'marks';

  let MapClass;
  let style;
  let rect;
  let camera;
  let owed;
  if (given) {
    MapClass = window.__korvaleFloorClass;
    ({ style, rect, camera } = window.__korvaleFloorGiven ?? {});
    if (!MapClass || !style) throw new Error('no map class kept or no style given');
  } else {
    const el = document.querySelector('.log-map-canvas');
    if (!el) throw new Error('the log map is not shown');
    const live = mapOf(el);
    if (!live) throw new Error("the log map's map was not found among its container's hooks");
    // The live map first draws the coarse world and then swaps in the fine
    // one; the floor starts once that swap is drawn, so that the two maps do
    // not share the workers, and it draws the world the live map began with.
    const begun = live.style?.stylesheet?.sources?.[WORLD]?.data;
    if (!begun) throw new Error(`the log map's style has no "${WORLD}" source`);
    const current = () => live.getSource(WORLD)?.serialize().data;
    if (!capture) {
      await Promise.race([
        new Promise((resolve) => {
          const timer = setInterval(() => current() !== begun && (clearInterval(timer), resolve()), 20);
        }),
        deadline('the fine world', 120_000),
      ]);
      await Promise.race([
        new Promise((resolve) => {
          live.once('idle', resolve);
          live.triggerRepaint();
        }),
        deadline('the live map at rest', 120_000),
      ]);
    }
    // A GPU process (Chromium's) may still owe the live map's frames when
    // the page has sent them: reading a pixel waits until they are drawn.
    const gl = live.painter?.context?.gl;
    if (gl && !capture) {
      const before = performance.now();
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
      owed = performance.now() - before;
    }
    MapClass = live.constructor;
    style = live.getStyle();
    style.sources = { ...style.sources, [WORLD]: { ...style.sources[WORLD], data: begun } };
    const r = el.getBoundingClientRect();
    rect = { left: r.left, top: r.top, width: r.width, height: r.height };
    // The live map's camera, which its bounds gave it in a box of this size.
    const c = live.getCenter();
    camera = {
      center: [c.lng, c.lat],
      zoom: live.getZoom(),
      minZoom: live.getMinZoom(),
      maxZoom: live.getMaxZoom(),
      maxPitch: live.getMaxPitch(),
      renderWorldCopies: live.getRenderWorldCopies(),
    };
    if (capture) return JSON.stringify({ style, rect, camera });
  }
  if (!style.sources[MARKS]) throw new Error(`the log map's style has no "${MARKS}" source`);
  if (!squares)
    style = { ...style, sources: { ...style.sources, [MARKS]: { ...style.sources[MARKS], data: { type: 'FeatureCollection', features: [] } } } };
  const marks = style.sources[MARKS].data;
  const features = marks?.features?.length ?? 0;
  const squareCount = (marks?.features ?? []).filter((f) => f.properties?.kind === 'square').length;

  const box = document.createElement('div');
  Object.assign(box.style, {
    position: 'fixed',
    left: `${rect.left}px`,
    top: `${rect.top}px`,
    width: `${rect.width}px`,
    height: `${rect.height}px`,
    zIndex: '2147483647',
  });
  document.body.append(box);
  const at = {};
  let errors = 0;
  let map = null;
  const t0 = performance.now();
  try {
    map = new MapClass({ container: box, style, ...camera, dragRotate: false, pitchWithRotate: false, touchPitch: false, attributionControl: false });
    at.constructed = performance.now() - t0;
    map.touchZoomRotate.disableRotation();
    map.keyboard.disableRotation();
    map.on('error', () => ++errors);
    map.once('style.load', () => (at.styleLoaded = performance.now() - t0));
    map.once('load', () => (at.loaded = performance.now() - t0));
    // When each source first has all its tiles.
    map.on('sourcedata', (e) => {
      if (e.isSourceLoaded && e.sourceId && map.getSource(e.sourceId)?.loaded()) at[`source ${e.sourceId}`] ??= performance.now() - t0;
    });
    await Promise.race([new Promise((resolve) => map.once('idle', resolve)), deadline('the floor map idle', 120_000)]);
    at.idle = performance.now() - t0;
    at.drawn = (await afterPaint()) - t0;
  } finally {
    map?.remove();
    box.remove();
  }
  return { ...at, squares: squareCount, features, errors, start: t0, owed };
}

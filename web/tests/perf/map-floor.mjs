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
// { constructed, styleLoaded, loaded, idle, drawn, squares, features,
// errors }. With { squares: false } the log's source is emptied, leaving
// the built-in world alone.
export async function mapFloor({ squares = true } = {}) {
  const el = document.querySelector('.log-map-canvas');
  if (!el) throw new Error('the log map is not shown');
  const fiberKey = Object.keys(el).find((k) => k.startsWith('__reactFiber$'));
  let live = null;
  // The container's component holds the map in a ref among its hooks.
  for (let f = fiberKey ? el[fiberKey] : null; f && !live; f = f.return) {
    for (let h = f.memoizedState; h && typeof h === 'object' && 'next' in h && !live; h = h.next) {
      const v = h.memoizedState?.current;
      if (v && typeof v.getStyle === 'function' && typeof v.getContainer === 'function' && v.getContainer() === el) live = v;
    }
  }
  if (!live) throw new Error("the log map's map was not found among its container's hooks");
  const deadline = (what, ms) => new Promise((_, reject) => setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms));
  const afterPaint = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
      }),
    );

  // The live map first draws the coarse world and then swaps in the fine
  // one; the floor starts once that swap is drawn, so that the two maps do
  // not share the workers, and it draws the world the live map began with.
  const WORLD = 'world';
  const MARKS = 'marks';
  const begun = live.style?.stylesheet?.sources?.[WORLD]?.data;
  if (!begun) throw new Error(`the log map's style has no "${WORLD}" source`);
  const current = () => live.getSource(WORLD)?.serialize().data;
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

  const style = live.getStyle();
  if (!style.sources[MARKS]) throw new Error(`the log map's style has no "${MARKS}" source`);
  style.sources = { ...style.sources, [WORLD]: { ...style.sources[WORLD], data: begun } };
  if (!squares) style.sources[MARKS] = { ...style.sources[MARKS], data: { type: 'FeatureCollection', features: [] } };
  const marks = style.sources[MARKS].data;
  const features = marks?.features?.length ?? 0;
  const squareCount = (marks?.features ?? []).filter((f) => f.properties?.kind === 'square').length;

  const rect = el.getBoundingClientRect();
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
  const MapClass = live.constructor;
  const at = {};
  let errors = 0;
  let map = null;
  try {
    const t0 = performance.now();
    map = new MapClass({
      container: box,
      style,
      // The live map's camera, which its bounds gave it in a box of this size.
      center: live.getCenter(),
      zoom: live.getZoom(),
      minZoom: live.getMinZoom(),
      maxZoom: live.getMaxZoom(),
      maxPitch: live.getMaxPitch(),
      dragRotate: false,
      pitchWithRotate: false,
      touchPitch: false,
      renderWorldCopies: live.getRenderWorldCopies(),
      attributionControl: false,
    });
    at.constructed = performance.now() - t0;
    map.touchZoomRotate.disableRotation();
    map.keyboard.disableRotation();
    map.on('error', () => ++errors);
    map.once('style.load', () => (at.styleLoaded = performance.now() - t0));
    map.once('load', () => (at.loaded = performance.now() - t0));
    await Promise.race([new Promise((resolve) => map.once('idle', resolve)), deadline('the floor map idle', 120_000)]);
    at.idle = performance.now() - t0;
    at.drawn = (await afterPaint()) - t0;
  } finally {
    map?.remove();
    box.remove();
  }
  return { ...at, squares: squareCount, features, errors };
}

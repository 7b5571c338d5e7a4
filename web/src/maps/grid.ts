// The locator grid as the map draws it: which precision a zoom shows, the
// locator under a point, the grid lines within a view, and the view that
// holds a set of squares, across the antimeridian where that is narrower.
export type GridLevel = 2 | 4 | 6;

export const WORLD_BOUNDS: [[number, number], [number, number]] = [
  [-180, -60],
  [180, 78],
];

// The zoom from which the grid and the locator under the pointer show.
export const GRID_MIN_ZOOM = 4;

export function gridLevel(zoom: number): 4 | 6 | null {
  if (zoom >= 9) return 6;
  if (zoom >= GRID_MIN_ZOOM) return 4;
  return null;
}

// Longitude × latitude step of each level, in degrees.
export const GRID_STEPS: Record<GridLevel, [number, number]> = {
  2: [20, 10],
  4: [2, 1],
  6: [2 / 24, 1 / 24],
};

const letter = (n: number) => String.fromCharCode(65 + n);

export function locatorAt(lon: number, lat: number, length: number): string {
  const x = Math.min(Math.max(lon + 180, 0), 359.999999999);
  const y = Math.min(Math.max(lat + 90, 0), 180 - 1e-9);
  let out = letter(Math.floor(x / 20)) + letter(Math.floor(y / 10));
  if (length >= 4) out += String(Math.floor((x % 20) / 2)) + String(Math.floor(y % 10));
  if (length >= 6) out += letter(Math.floor(((x % 2) * 12) % 24)) + letter(Math.floor(((y % 1) * 24) % 24));
  return out;
}

export interface View {
  west: number;
  south: number;
  east: number;
  north: number;
}

// Meridian segments, then parallel segments, of the level within the view.
export function gridLines(level: GridLevel, bounds: View): [number, number][][] {
  const [s, t] = GRID_STEPS[level];
  const west = Math.max(-180, Math.floor(bounds.west / s) * s);
  const east = Math.min(180, Math.ceil(bounds.east / s) * s);
  const south = Math.max(-85, Math.floor(bounds.south / t) * t);
  const north = Math.min(85, Math.ceil(bounds.north / t) * t);
  const lines: [number, number][][] = [];
  // Counted from the grid's origin, so the lines sit on the squares' edges.
  for (let i = Math.ceil((west + 180) / s - 1e-9); -180 + i * s <= east + 1e-9; i++) {
    const lon = -180 + i * s;
    lines.push([
      [lon, south],
      [lon, north],
    ]);
  }
  for (let i = Math.ceil((south + 90) / t - 1e-9); -90 + i * t <= north + 1e-9; i++) {
    const lat = -90 + i * t;
    lines.push([
      [west, lat],
      [east, lat],
    ]);
  }
  return lines;
}

export interface Rect {
  west: number;
  south: number;
  width: number;
  height: number;
}

// The narrowest box that holds every rectangle: the widest gap between the
// rectangles' longitude spans (the one across the antimeridian included) is
// the part of the world left out. East may pass 180.
export function boundsOfSquares(rects: readonly Rect[]): [[number, number], [number, number]] {
  const south = Math.max(-85, Math.min(...rects.map((r) => r.south)));
  const north = Math.min(85, Math.max(...rects.map((r) => r.south + r.height)));
  const spans = rects.map((r) => [r.west, r.west + r.width] as const).sort((a, b) => a[0] - b[0]);
  let gap = spans[0][0] + 360 - Math.max(...spans.map((s) => s[1]));
  let start = spans[0][0];
  let reach = -Infinity;
  for (const [w, e] of spans) {
    if (reach !== -Infinity && w - reach > gap) {
      gap = w - reach;
      start = w;
    }
    reach = Math.max(reach, e);
  }
  const width = 360 - Math.max(0, gap);
  return [
    [start, south],
    [start + width, north],
  ];
}

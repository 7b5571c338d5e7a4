// The great-circle path of the path map and the view that shows it.
export interface LatLon {
  lat: number;
  lon: number;
}

const rad = Math.PI / 180;

export function greatCirclePath(from: LatLon, to: LatLon, steps = 64): [number, number][] {
  const unit = (p: LatLon) => [Math.cos(p.lat * rad) * Math.cos(p.lon * rad), Math.cos(p.lat * rad) * Math.sin(p.lon * rad), Math.sin(p.lat * rad)];
  const a = unit(from);
  const b = unit(to);
  const angle = Math.acos(Math.min(1, Math.max(-1, a[0] * b[0] + a[1] * b[1] + a[2] * b[2])));
  const points: [number, number][] = [];
  let previous = from.lon;
  for (let i = 0; i <= steps; i++) {
    const m = i / steps;
    const [wa, wb] = angle < 1e-9 ? [1 - m, m] : [Math.sin((1 - m) * angle) / Math.sin(angle), Math.sin(m * angle) / Math.sin(angle)];
    const [x, y, z] = [0, 1, 2].map((k) => wa * a[k] + wb * b[k]);
    let lon = Math.atan2(y, x) / rad;
    const lat = Math.atan2(z, Math.sqrt(x * x + y * y)) / rad;
    // Unwrapped, so a path over the antimeridian stays one line.
    while (lon - previous > 180) lon -= 360;
    while (lon - previous < -180) lon += 360;
    previous = lon;
    points.push([lon, lat]);
  }
  return points;
}

const KM_PER_DEGREE = 111.2;

// The box of the points, at least `minimumKm` across, latitudes within ±80.
export function pathBounds(points: readonly [number, number][], minimumKm = 700): [[number, number], [number, number]] {
  let west = Math.min(...points.map((p) => p[0]));
  let east = Math.max(...points.map((p) => p[0]));
  let south = Math.min(...points.map((p) => p[1]));
  let north = Math.max(...points.map((p) => p[1]));
  const midLat = (south + north) / 2;
  const midLon = (west + east) / 2;
  const dLat = minimumKm / 2 / KM_PER_DEGREE;
  const dLon = dLat / Math.max(0.2, Math.cos(midLat * rad));
  if (east - west < 2 * dLon) [west, east] = [midLon - dLon, midLon + dLon];
  if (north - south < 2 * dLat) [south, north] = [midLat - dLat, midLat + dLat];
  const clamp = (v: number) => Math.min(80, Math.max(-80, v));
  return [
    [west, clamp(south)],
    [east, clamp(north)],
  ];
}

// The height in pixels of a latitude span on a Mercator world `worldSize` wide.
export function mercatorHeight(south: number, north: number, worldSize: number): number {
  const y = (lat: number) => Math.log(Math.tan(Math.PI / 4 + (lat * Math.PI) / 360));
  return ((y(north) - y(south)) / (2 * Math.PI)) * worldSize;
}

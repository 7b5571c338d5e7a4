// Maidenhead locators and great-circle paths, computed in the page: the
// display form, the bounds and centre of a square, and the distance and
// bearing between two squares or from a square to a place. A field alone
// (two characters) has bounds but no centre: it is too coarse to measure a
// path from.

// Characters 1-2 upper case, 5-6 lower case, the rest as typed; no check,
// so that it can follow the operator's typing.
export function formatLocator(text: string): string {
  return [...text].map((c, i) => (i < 2 ? c.toUpperCase() : i === 4 || i === 5 ? c.toLowerCase() : c)).join('');
}

export interface Bounds {
  lon: number;
  lat: number;
  width: number;
  height: number;
}

const VALID = /^[A-R]{2}(\d{2}([A-X]{2}(\d{2})?)?)?$/;

export function locatorBounds(text: string): Bounds | null {
  const t = text.trim().toUpperCase();
  if (!VALID.test(t)) return null;
  const code = (i: number) => t.charCodeAt(i) - 65;
  let lon = code(0) * 20 - 180;
  let lat = code(1) * 10 - 90;
  let width = 20;
  let height = 10;
  for (let i = 2; i < t.length; i += 2) {
    const letters = i === 4;
    width /= letters ? 24 : 10;
    height /= letters ? 24 : 10;
    const a = letters ? code(i) : Number(t[i]);
    const b = letters ? code(i + 1) : Number(t[i + 1]);
    lon += a * width;
    lat += b * height;
  }
  return { lon, lat, width, height };
}

export function locatorCentre(text: string): { lat: number; lon: number } | null {
  if (text.trim().length < 4) return null;
  const b = locatorBounds(text);
  return b ? { lat: b.lat + b.height / 2, lon: b.lon + b.width / 2 } : null;
}

export interface Path {
  km: number;
  bearing: number;
}

// Haversine on a sphere of 6371 km; whole kilometres and whole degrees.
export function distanceAndBearing(lat1: number, lon1: number, lat2: number, lon2: number): Path {
  const rad = Math.PI / 180;
  const f1 = lat1 * rad;
  const f2 = lat2 * rad;
  const df = f2 - f1;
  const dl = (lon2 - lon1) * rad;
  const a = Math.sin(df / 2) ** 2 + Math.cos(f1) * Math.cos(f2) * Math.sin(dl / 2) ** 2;
  const km = 2 * 6371 * Math.asin(Math.min(1, Math.sqrt(a)));
  const y = Math.sin(dl) * Math.cos(f2);
  const x = Math.cos(f1) * Math.sin(f2) - Math.sin(f1) * Math.cos(f2) * Math.cos(dl);
  const bearing = (Math.atan2(y, x) / rad + 360) % 360;
  return { km: Math.round(km), bearing: Math.round(bearing) % 360 };
}

// Between the centres of two squares; none when either has no centre.
export function locatorDistance(own: string, other: string): Path | null {
  const from = locatorCentre(own);
  const to = locatorCentre(other);
  return from && to ? distanceAndBearing(from.lat, from.lon, to.lat, to.lon) : null;
}

export interface StationBearing extends Path {
  rough: boolean;
}

// Exact between the two squares, else rough to the place (the middle of the
// country the prefix names).
export function stationBearing(own: string, other: string, place?: { latitude: number; longitude: number } | null): StationBearing | null {
  const from = locatorCentre(own);
  if (!from) return null;
  const exact = locatorDistance(own, other);
  if (exact) return { ...exact, rough: false };
  if (place) return { ...distanceAndBearing(from.lat, from.lon, place.latitude, place.longitude), rough: true };
  return null;
}

// Maidenhead squares for the table: the display form and the great-circle
// distance between the centres of two squares. Cases: rules.test.ts.
import { formatNumber, translate } from '../../i18n';

const VALID = /^[A-R]{2}(?:[0-9]{2}(?:[A-X]{2}(?:[0-9]{2})?)?)?$/;

export function normalGrid(text: string | undefined | null): string {
  const t = (text ?? '').trim().toUpperCase();
  return VALID.test(t) ? t : '';
}

// Field and square in capitals, the subsquare in small letters.
export function gridDisplay(text: string | undefined | null): string {
  const g = normalGrid(text);
  return g.length > 4 ? g.slice(0, 4) + g.slice(4, 6).toLowerCase() + g.slice(6) : g;
}

export function gridCentre(text: string): { lat: number; lon: number } | null {
  const g = normalGrid(text);
  if (!g) return null;
  const A = 'A'.charCodeAt(0);
  let lon = (g.charCodeAt(0) - A) * 20 - 180;
  let lat = (g.charCodeAt(1) - A) * 10 - 90;
  let w = 20;
  let h = 10;
  if (g.length >= 4) {
    w = 2;
    h = 1;
    lon += Number(g[2]) * w;
    lat += Number(g[3]) * h;
  }
  if (g.length >= 6) {
    w = 2 / 24;
    h = 1 / 24;
    lon += (g.charCodeAt(4) - A) * w;
    lat += (g.charCodeAt(5) - A) * h;
  }
  if (g.length >= 8) {
    w /= 10;
    h /= 10;
    lon += Number(g[6]) * w;
    lat += Number(g[7]) * h;
  }
  return { lat: lat + h / 2, lon: lon + w / 2 };
}

const EARTH_KM = 6371;
export function distanceKm(a: string, b: string): number | null {
  const p = gridCentre(a);
  const q = gridCentre(b);
  if (!p || !q) return null;
  const r = Math.PI / 180;
  const dLat = (q.lat - p.lat) * r;
  const dLon = (q.lon - p.lon) * r;
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(p.lat * r) * Math.cos(q.lat * r) * Math.sin(dLon / 2) ** 2;
  return 2 * EARTH_KM * Math.asin(Math.min(1, Math.sqrt(h)));
}

// The distance cell: from the contact's own square, else (marked "≈ ") from
// the current station's.
export function distanceText(own: string | undefined, theirs: string | undefined, myGrid: string): { text: string; title?: string } {
  if (normalGrid(own)) {
    const d = distanceKm(own!, theirs ?? '');
    return d === null ? { text: '—' } : { text: formatNumber(Math.round(d)) };
  }
  const d = distanceKm(myGrid, theirs ?? '');
  if (d === null) return { text: '—' };
  return {
    text: `≈ ${formatNumber(Math.round(d))}`,
    title: translate('Od lokatora bieżącej stacji {0} — łączność nie ma zapisanego własnego.', { 0: gridDisplay(myGrid) }),
  };
}

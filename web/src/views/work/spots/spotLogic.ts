// The rules of the spot views: which spots a logbook shows, what working
// each would bring, the stored filter, the order and choices of the filter
// bar and the layout of the band map. Pinned by spotLogic.test.ts.
import type { SpotMark as SpotMarkReply, SpotList, SpotProgram, SpotReference, SpotRow } from '../../../generated/records';
import { readStorage, writeStorage } from '../../../storage';

export type SpotSource = SpotProgram;
export const SPOT_SOURCES: readonly SpotSource[] = ['pota', 'wwff'];

export type Spot = SpotRow;
export type { SpotReference };
export type HeardAnswer = SpotList;
// What the spot views read of a spot's marks.
export type SpotMark = Pick<SpotMarkReply, 'marks' | 'new_in' | 'b4'>;

export const spotKey = (s: Pick<Spot, 'call' | 'frequency_hz'>) => `${s.call} ${s.frequency_hz}`;

// ---- sources and program names ------------------------------------------------

const isPota = (name: string) => name.toUpperCase() === 'POTA';
// WWFF itself or a national WWFF program such as SPFF.
const isWwffLike = (name: string) => /^([A-Z0-9]{1,4}FF|WWFF)$/i.test(name);

export function spotSources(programs: readonly string[]): SpotSource[] {
  const out: SpotSource[] = [];
  if (programs.some(isPota)) out.push('pota');
  if (programs.some(isWwffLike)) out.push('wwff');
  return out;
}

// The logbook's name for a spot reference's program, or null.
export function spotProgram(reference: Pick<SpotReference, 'program' | 'code'>, programs: readonly string[]): string | null {
  if (isPota(reference.program)) return programs.find(isPota) ?? null;
  const wwff = programs.filter(isWwffLike);
  const code = reference.code.toUpperCase();
  return wwff.find((p) => p.toUpperCase() === 'WWFF') ?? wwff.find((p) => code.startsWith(`${p.toUpperCase()}-`)) ?? null;
}

// The spots with a reference of the logbook's programs, with those alone.
export function keptSpots(spots: readonly Spot[], programs: readonly string[]): Spot[] {
  const out: Spot[] = [];
  for (const s of spots) {
    const references = s.references.filter((r) => spotProgram(r, programs) !== null);
    if (references.length > 0) out.push(references.length === s.references.length ? s : { ...s, references });
  }
  return out;
}

// What spot_marks is asked about a spot.
export const spotProbe = (s: Spot, programs: readonly string[]) => ({
  call: s.call,
  band: s.band,
  mode: s.mode,
  frequency_hz: s.frequency_hz,
  references: s.references.map((r) => ({ program: spotProgram(r, programs) ?? r.program, code: r.code })),
});

// ---- kinds --------------------------------------------------------------------

export interface SpotKind {
  fresh: string[];
  news: string[];
  hot: boolean;
  dupe: boolean;
  minutes: number;
  old: boolean;
}

export function spotKind(spot: Spot, mark: SpotMark | undefined, now: number): SpotKind {
  const fresh = mark ? mark.marks.filter((m) => m.count === 0).map((m) => m.code) : [];
  const news = mark?.new_in ?? [];
  const hot = news.length > 0 || fresh.length > 0;
  const minutes = Math.max(0, Math.round((now - spot.at) / 60));
  return { fresh, news, hot, dupe: !hot && !!mark?.b4, minutes, old: minutes > 15 };
}

export const gainScore = (k: SpotKind) => (k.hot ? 2 + k.news.length + k.fresh.length / 10 : k.dupe ? 0 : 1);

// ---- the filter ---------------------------------------------------------------

export const SPOT_FILTER_KEY = 'korvale.spots.filter';

export interface SpotFilter {
  bands: string[];
  allBands: boolean;
  modes: string[];
  off: SpotSource[];
  gain: boolean;
  view: 'list' | 'map';
  sort: 'gain' | 'frequency';
}

export const DEFAULT_SPOT_FILTER: SpotFilter = { bands: [], allBands: false, modes: [], off: [], gain: false, view: 'list', sort: 'gain' };

const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);

// Older forms: a single `band`, and `show: "new"` for the gain switch.
export function parseSpotFilter(text: string | null): SpotFilter {
  if (!text) return { ...DEFAULT_SPOT_FILTER };
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return { ...DEFAULT_SPOT_FILTER };
  }
  if (!v || typeof v !== 'object' || Array.isArray(v)) return { ...DEFAULT_SPOT_FILTER };
  const o = v as Record<string, unknown>;
  return {
    bands: typeof o.band === 'string' ? [o.band] : texts(o.bands),
    allBands: o.allBands === true,
    modes: texts(o.modes).filter((m) => m !== ''),
    off: texts(o.off).filter((s): s is SpotSource => s === 'pota' || s === 'wwff'),
    gain: typeof o.gain === 'boolean' ? o.gain : o.show === 'new',
    view: o.view === 'map' ? 'map' : 'list',
    sort: o.sort === 'frequency' ? 'frequency' : 'gain',
  };
}

export const readSpotFilter = () => parseSpotFilter(readStorage('local', SPOT_FILTER_KEY));
export const storeSpotFilter = (f: SpotFilter) => writeStorage('local', SPOT_FILTER_KEY, JSON.stringify(f));

// ---- arranging ----------------------------------------------------------------

// A band's wavelength in metres: "20m", "70cm", "6mm".
export function bandMetres(band: string): number {
  const m = /^([\d.]+)(m|cm|mm)$/i.exec(band);
  if (!m) return 0;
  const n = Number(m[1]);
  const unit = m[2].toLowerCase();
  return unit === 'cm' ? n / 100 : unit === 'mm' ? n / 1000 : n;
}
export const longestFirst = (a: string, b: string) => bandMetres(b) - bandMetres(a);

const modeGroup = (mode: string) => (mode === 'USB' || mode === 'LSB' ? 'SSB' : mode);
const MODE_ORDER = ['CW', 'SSB', 'AM', 'FM'];
function modeLess(a: string, b: string): number {
  const ia = MODE_ORDER.indexOf(a);
  const ib = MODE_ORDER.indexOf(b);
  if (ia >= 0 || ib >= 0) return (ia < 0 ? 99 : ia) - (ib < 0 ? 99 : ib);
  return a < b ? -1 : a > b ? 1 : 0;
}

export const sourceOf = (r: SpotReference): SpotSource => (r.program.toUpperCase() === 'POTA' ? 'pota' : 'wwff');

export interface Arranged {
  shown: Spot[];
  bands: { band: string; count: number }[];
  modes: { mode: string; count: number }[];
  sources: Record<SpotSource, number>;
  inForce: string[];
}

export function bandsInForce(filter: SpotFilter, radioBand: string): string[] {
  if (filter.allBands) return [];
  if (filter.bands.length > 0) return filter.bands;
  return radioBand ? [radioBand] : [];
}

export function arrangeSpots(spots: readonly Spot[], kinds: ReadonlyMap<string, SpotKind>, filter: SpotFilter, radioBand: string): Arranged {
  const inForce = bandsInForce(filter, radioBand);
  const kindOf = (s: Spot) => kinds.get(spotKey(s));
  const bandOk = (s: Spot) => inForce.length === 0 || inForce.includes(s.band);
  const modeOk = (s: Spot) => filter.modes.length === 0 || filter.modes.includes(modeGroup(s.mode));
  const sourceOk = (s: Spot) => s.references.some((r) => !filter.off.includes(sourceOf(r)));
  const gainOk = (s: Spot) => !filter.gain || !!kindOf(s)?.hot;

  const candidates = spots.filter((s) => gainOk(s) && sourceOk(s));

  const bandCounts = new Map<string, number>(inForce.map((b) => [b, 0]));
  for (const s of candidates) if (modeOk(s)) bandCounts.set(s.band, (bandCounts.get(s.band) ?? 0) + 1);
  const bands = [...bandCounts].map(([band, count]) => ({ band, count })).sort((a, b) => longestFirst(a.band, b.band));

  const modeCounts = new Map<string, number>(filter.modes.map((m) => [m, 0]));
  for (const s of candidates) if (bandOk(s)) modeCounts.set(modeGroup(s.mode), (modeCounts.get(modeGroup(s.mode)) ?? 0) + 1);
  const modes = [...modeCounts].map(([mode, count]) => ({ mode, count })).sort((a, b) => modeLess(a.mode, b.mode));

  const sources = { pota: 0, wwff: 0 } as Record<SpotSource, number>;
  for (const s of spots) {
    if (!bandOk(s) || !modeOk(s) || !gainOk(s)) continue;
    for (const source of SPOT_SOURCES) if (s.references.some((r) => sourceOf(r) === source)) sources[source] += 1;
  }

  const shown = candidates.filter((s) => bandOk(s) && modeOk(s));
  if (filter.sort === 'frequency') shown.sort((a, b) => a.frequency_hz - b.frequency_hz);
  else {
    const score = (s: Spot) => {
      const k = kindOf(s);
      return k ? gainScore(k) : 1;
    };
    shown.sort((a, b) => score(b) - score(a) || b.at - a.at);
  }
  return { shown, bands, modes, sources, inForce };
}

// ---- the band map ---------------------------------------------------------------

export const MAP_ROW = 24;
const STEPS = [1, 2, 5, 10, 20, 25, 50, 100, 200, 500, 1000];

export interface BandMapLayout {
  low: number;
  high: number;
  height: number;
  ticks: { hz: number; top: number }[];
  rows: { spot: Spot; top: number }[];
  mark: number | null;
}

export function bandMapLayout(spots: readonly Spot[], radioHz: number | null, measured: number | null): BandMapLayout {
  const h = measured === null ? 400 : Math.max(160, measured);
  const freqs = spots.map((s) => s.frequency_hz);
  if (radioHz !== null) freqs.push(radioHz);
  let low = Math.min(...freqs);
  let high = Math.max(...freqs);
  const pad = Math.max((high - low) * 0.08, 2000);
  low -= pad;
  high += pad;
  if (high - low < 20_000) {
    const middle = (low + high) / 2;
    low = middle - 10_000;
    high = middle + 10_000;
  }
  const area = Math.max(h - 24, 48);
  const at = (f: number) => 12 + ((f - low) / (high - low)) * area;
  const mark = radioHz === null ? null : at(radioHz);

  const spanKhz = (high - low) / 1000;
  const step = STEPS.find((s) => spanKhz / s <= 10) ?? 1000;
  const ticks: BandMapLayout['ticks'] = [];
  for (let k = Math.ceil(low / 1000 / step) * step; k * 1000 <= high; k += step) {
    const top = at(k * 1000);
    if (mark !== null && Math.abs(top - mark) < 16) continue;
    ticks.push({ hz: k * 1000, top: top - 7 });
  }

  const rows: BandMapLayout['rows'] = [];
  let previous = -Infinity;
  for (const spot of [...spots].sort((a, b) => a.frequency_hz - b.frequency_hz)) {
    let top = Math.max(at(spot.frequency_hz) - 12, previous + MAP_ROW);
    // A 22 px row must keep 3 px off the radio mark on either side.
    if (mark !== null && radioHz !== null && top < mark + 3 && top + 22 > mark - 3) {
      const above = mark - 25;
      top = spot.frequency_hz <= radioHz && above >= previous + MAP_ROW ? above : mark + 3;
    }
    rows.push({ spot, top });
    previous = top;
  }
  const height = Math.max(h, rows.length > 0 ? rows[rows.length - 1].top + 36 : 0);
  return { low, high, height, ticks, rows, mark };
}

// The bands the map offers: the pinned ones that have spots when several
// are in force, else every band with spots.
export function mapBands(shown: readonly Spot[], inForce: readonly string[]): string[] {
  const withSpots = [...new Set(shown.map((s) => s.band))];
  if (inForce.length > 1) return inForce.filter((b) => withSpots.includes(b));
  return withSpots.sort(longestFirst);
}

// The programs screen's rules that need no page: the records it reads, the
// program key, kind and catalog program, credit counts, band order, the
// period text, the unsigned-template test, merging an installed program
// into the library and picking the next program to evaluate.
import type { Completion, Grid, GridRow, Program, ProgramWithResult, PublishedCatalog, PublishedProgram, Report } from '../../generated/records';
import { formatNumber, translate } from '../../i18n';

// The records the back end answers: a program in the library, the report
// of an evaluation and the parts the screen shows of it, and the published
// programs and catalogs on offer.
export type {
  BandResult,
  CatalogEntry,
  Completion,
  Grid,
  GridRow,
  Program,
  ProgramWithResult,
  PublishedCatalog,
  PublishedIndexReply,
  PublishedProgram,
  Report,
  RulePack,
} from '../../generated/records';

// The site that publishes programs and catalogs, as the texts name it.
export const DOWNLOAD_SITE = 'korvale.org';

export const programKey = (p: { digest: string; station_callsign?: string }) => `${p.digest}:${p.station_callsign ?? ''}`;

export type ProgramKind = 'award' | 'activation' | 'contest';
export const KINDS: readonly ProgramKind[] = ['award', 'activation', 'contest'];

export const programKind = (p: Program): ProgramKind => (p.rules.logging ? 'contest' : p.rules.role === 'activator' ? 'activation' : 'award');

export const publishedKind = (p: PublishedProgram): ProgramKind => (p.contest ? 'contest' : p.role === 'activator' ? 'activation' : 'award');

export function kindLabel(kind: ProgramKind): string {
  if (kind === 'contest') return translate('Zawody');
  return kind === 'activation' ? translate('Aktywacje') : translate('Dyplomy');
}

export function roleLabel(role: string | undefined): string {
  if (role === 'hunter') return translate('Łowca');
  if (role === 'activator') return translate('Aktywator');
  return translate('Uczestnik');
}

export function exchangePartLabel(part: string): string {
  switch (part) {
    case 'serial':
      return translate('kolejny numer');
    case 'cq_zone':
      return translate('strefa CQ');
    case 'itu_zone':
      return translate('strefa ITU');
    case 'locator':
      return translate('lokator');
    default:
      return part;
  }
}

export function catalogProgram(p: Program): string | null {
  if (p.rules.reference_program) return p.rules.reference_program;
  return p.rules.scoring?.unique_by?.[0] === 'dxcc' ? 'DXCC' : null;
}

export const isActivator = (p: Program) => p.rules.role === 'activator';
export const needsConfirmations = (p: Program) => !!p.rules.filter?.confirmed_only;

export function channelName(channel: string): string {
  switch (channel) {
    case 'card':
      return translate('karta QSL');
    case 'lotw':
      return 'LoTW';
    case 'eqsl':
      return 'eQSL';
    case 'qrz':
      return 'QRZ';
    case 'qsl_file':
      return translate('plik QSL');
    default:
      return channel;
  }
}

export interface CreditCounts {
  credited: number;
  confirmed: number;
  worked: number;
  other: number;
  waiting: number;
  channels: string[];
}

export function creditCounts(result: Report, program: Program): CreditCounts {
  const credited = result.evaluation.score;
  const confirmed = Math.max(credited, result.confirmed_score ?? credited);
  const worked = Math.max(confirmed, result.worked_score ?? 0);
  return { credited, confirmed, worked, other: confirmed - credited, waiting: worked - confirmed, channels: program.rules.filter?.credit ?? [] };
}

export const channelList = (channels: readonly string[]) => channels.map(channelName).join(', ');

export function exclusionLabel(reason: string): string {
  switch (reason) {
    case 'no recorded confirmation':
      return translate('Brak zapisanego potwierdzenia');
    case 'missing or invalid DXCC':
      return translate('Brak lub nieprawidłowy kod DXCC');
    case 'duplicate scoring key':
      return translate('Powtórzony podmiot / klucz punktacji');
    case 'outside time/band/mode filter':
      return translate('Poza zakresem programu');
    case 'unresolved conflict':
      return translate('Nierozstrzygnięty konflikt');
    case 'missing scoring field':
      return translate('Brak danych do punktacji');
    case 'missing reference for scoring':
      return translate('Brak referencji wymaganej przez program');
    case 'deleted':
      return translate('Usunięte QSO');
    default:
      return reason;
  }
}

// 1 / wavelength in 1/m; 0 for a name that gives no wavelength.
function inverseWavelength(band: string): number {
  const m = /^(\d+(?:\.\d+)?)(mm|cm|m)$/i.exec(band.trim());
  if (!m) return 0;
  const scale = { m: 1, cm: 0.01, mm: 0.001 }[m[2].toLowerCase() as 'm' | 'cm' | 'mm'];
  const metres = Number(m[1]) * scale;
  return metres > 0 ? 1 / metres : 0;
}

// Longest wavelength first; names without one last; ties by text.
export function compareBands(a: string, b: string): number {
  const x = inverseWavelength(a);
  const y = inverseWavelength(b);
  if (x !== y) {
    if (x === 0) return 1;
    if (y === 0) return -1;
    return x - y;
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

function bound(value: string | null | undefined): { day: string; time: string } | null {
  if (!value) return null;
  const time = value.slice(11, 16);
  return { day: value.slice(0, 10), time: time === '00:00' ? '' : time };
}

export function periodText(start: string | null | undefined, end: string | null | undefined): string {
  const s = bound(start);
  const e = bound(end);
  const utc = (b: { time: string }) => (b.time ? ' UTC' : '');
  const whole = (b: { day: string; time: string }) => (b.time ? `${b.day} ${b.time}` : b.day);
  if (s && e) {
    if (s.day === e.day && s.time && e.time) return `${s.day} ${s.time} – ${e.time} UTC`;
    return `${whole(s)} – ${whole(e)}${s.time || e.time ? ' UTC' : ''}`;
  }
  if (s) return translate('od {0}{1}', { 0: whole(s), 1: utc(s) });
  if (e) return translate('do {0}{1}', { 0: whole(e), 1: utc(e) });
  return translate('Bez ograniczeń');
}

// A key at the start of the text or after a newline, "{" or ",", with
// optional spaces and quotes around it.
const keyAt = (key: string, value = '') => new RegExp(`(?:^|[\\n{,])\\s*["']?${key}["']?\\s*:\\s*["']?${value}`);
const FORMAT_KEY = keyAt('format', 'darered/');
const SIGNATURE_KEY = keyAt('signature');

export const isUnsignedTemplate = (text: string) => FORMAT_KEY.test(text) && !SIGNATURE_KEY.test(text);

// The entry of the same rule pack and callsign gives way to the new one,
// which keeps its result; that result is stale when it was, or when it
// belongs to another digest.
export function mergeInstalled(list: readonly ProgramWithResult[], installed: Program): ProgramWithResult[] {
  const old = list.find((p) => p.rules.id === installed.rules.id && p.station_callsign === installed.station_callsign);
  const rest = list.filter((p) => p !== old);
  if (!old) return [...rest, { ...installed, last_result: null, stale: false }];
  const stale = !!old.last_result && (old.stale || old.digest !== installed.digest);
  return [...rest, { ...installed, last_result: old.last_result, stale }];
}

export const hasUpdate = (p: PublishedProgram) => p.installed !== null && p.version > p.installed;

export function offeredCatalog(catalogs: readonly PublishedCatalog[], program: string | null): PublishedCatalog | undefined {
  if (!program) return undefined;
  return catalogs.find((c) => c.program === program && (c.installed === null || c.version > c.installed));
}

// Signed programs without a result or with a stale one that were not tried
// since the last version change; the selected one first.
// The library read again, beside the results this page already holds: the
// read can be answered while an evaluation is storing a newer result, and
// the stored list does not count a catalog loaded since as a reason to
// evaluate again. A result newer than the list's stays, with its staleness;
// one of the same time keeps the staleness either side gave.
export function withHeldResults(held: readonly ProgramWithResult[] | null, read: readonly ProgramWithResult[]): ProgramWithResult[] {
  const byKey = new Map((held ?? []).map((p) => [programKey(p), p]));
  return read.map((p) => {
    const mine = byKey.get(programKey(p));
    const at = mine?.last_result?.calculated_at;
    if (!mine || !at) return p;
    const theirs = p.last_result?.calculated_at ?? '';
    if (at > theirs) return { ...p, last_result: mine.last_result, stale: mine.stale };
    if (at === theirs) return { ...p, stale: !!p.stale || !!mine.stale };
    return p;
  });
}

export function nextToEvaluate(
  list: readonly ProgramWithResult[],
  selectedKey: string | null,
  tried: ReadonlySet<string>,
): ProgramWithResult | undefined {
  const candidates = list.filter((p) => p.signed && (!p.last_result || p.stale) && !tried.has(programKey(p)));
  return candidates.find((p) => programKey(p) === selectedKey) ?? candidates[0];
}

export type DetailTab = 'result' | 'fields' | 'rules';

export type LibraryFilter = 'all' | 'active' | 'attention' | ProgramKind;

export function programShown(p: ProgramWithResult, search: string, filter: LibraryFilter): boolean {
  const haystack = `${p.rules.name} ${p.rules.reference_program ?? ''}`.toLowerCase();
  if (!haystack.includes(search.toLowerCase())) return false;
  if (filter === 'all') return true;
  if (filter === 'active') return !!p.active;
  if (filter === 'attention') return !!p.stale || !p.last_result || !p.last_result.evaluation.complete;
  return programKind(p) === filter;
}

// The state word of a library row; empty for none.
export function rowState(p: ProgramWithResult, evaluating: boolean): string {
  if (!p.signed) return translate('Brak podpisu');
  if (evaluating) return translate('Przeliczanie…');
  const result = p.last_result;
  if (!result) return translate('Nie obliczono');
  if (!result.evaluation.complete) return translate('Wynik niepełny');
  if (result.evaluation.achieved && !isActivator(p) && (p.rules.requirements?.minimum_score ?? 0) > 0) return translate('✓ Próg osiągnięty');
  return '';
}

export function rowSubtitle(p: Program): string {
  return p.rules.logging?.contest_id || p.rules.reference_program || p.rules.field?.label || translate('Dyplom');
}

// "2026-05-01T10:15:00Z" as "2026-05-01 10:15".
export const calculatedText = (at: string) => at.slice(0, 16).replace('T', ' ');

export function completionNumbers(c: Completion) {
  const held = c.held_total || c.held.length;
  const missing = c.missing_total || c.missing.length;
  const unknown = c.unknown_total || (c.unknown ?? []).length;
  const percent = c.total > 0 ? Math.round((held / c.total) * 100) : 0;
  return { held, missing, unknown, percent };
}

export type CellState = 'confirmed' | 'other' | 'worked' | 'none';

export function cellState(row: GridRow, band: string): CellState {
  if (row.confirmed.includes(band)) return 'confirmed';
  if (row.other.includes(band)) return 'other';
  return row.worked.includes(band) ? 'worked' : 'none';
}

export function gridCounts(grid: Grid) {
  const counts = { credited: 0, other: 0, waiting: 0, missing: 0 };
  for (const row of grid.rows) {
    if (row.confirmed.length > 0) counts.credited++;
    else if (row.other.length > 0) counts.other++;
    else if (row.worked.length > 0) counts.waiting++;
    else counts.missing++;
  }
  return counts;
}

export function cellStateLabel(state: CellState, credited: boolean): string {
  switch (state) {
    case 'confirmed':
      return credited ? translate('zaliczalne') : translate('potwierdzone');
    case 'other':
      return translate('potwierdzone innym kanałem');
    case 'worked':
      return translate('pracowane, czeka na potwierdzenie');
    default:
      return '—';
  }
}

export function catalogSize(bytes: number): string {
  if (!bytes) return '';
  if (bytes < 1024) return `${formatNumber(bytes)} B`;
  if (bytes < 1024 * 1024) return `${formatNumber(Math.round(bytes / 1024))} KiB`;
  return `${formatNumber(Math.round((bytes / (1024 * 1024)) * 10) / 10)} MiB`;
}

export const PROGRAM_FILE_LIMIT = 65_536;
export const CATALOG_FILE_LIMIT = 16 * 1024 * 1024;

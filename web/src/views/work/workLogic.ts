// The work screen's rules that need no page: the entry and its fresh form,
// readiness, the belt against the operating settings, the call mark and the
// contact rates. Pinned by workLogic.test.ts.
import type { ContactHistoryReply, Entry, HistorySlot, Operating } from '../../generated/records';
import { translate } from '../../i18n';
import { antennaInEffect, antennaList, beltEquipmentOf, beltResolution, resolveBelt, rigList, settingsManual, type BeltEquipment } from './equipment';
import { defaultReport } from '../shared/entry';
import { withFieldValue } from '../shared/fieldValues';
import { bandOfFrequency, formatMhz, parseMhz, type VocabularyBand } from '../shared/vocabulary';

// The MHz and band functions live with the vocabulary; the work screen
// reaches them here as before.
export { automaticSideband, bandOfFrequency, formatMhz, formatMhzDotted, frequencyInBand, parseMhz, submodeAfter } from '../shared/vocabulary';
export type { Vocabulary, VocabularyBand } from '../shared/vocabulary';

// Reports by mode and typed times are shared with the contact editor.
export { CALL_PATTERN, callWellFormed, defaultReport, liveTime, parseTypedTime, reportsForMode } from '../shared/entry';
export type { TypedTime } from '../shared/entry';

export type { Entry, Operating };

// ---- the entry -------------------------------------------------------------

export function newEntry(mode: string): Entry {
  const report = defaultReport(mode);
  return {
    call: '',
    rst_sent: report,
    rst_rcvd: report,
    their_reference: '',
    remote_references: [],
    exchange_received: '',
    mode: null,
    start_utc: null,
    comment: '',
    gridsquare: '',
    name: '',
    qth: '',
    fields: {},
  };
}

const PROPAGATION_FIELDS = ['PROP_MODE', 'SAT_NAME', 'SAT_MODE'] as const;

// The path and satellite of the previous entry carry over to the next one.
export function keepPropagation(target: Entry, source: Entry): Entry {
  const fields = { ...target.fields };
  for (const name of PROPAGATION_FIELDS) {
    const value = source.fields?.[name];
    if (value) fields[name] = value;
  }
  return { ...target, fields };
}

// Fields left empty (a details panel opened and closed leaves its country
// and zones as empty texts) are no unsaved work.
export function entryChanged(entry: Entry, mode: string): boolean {
  const filled = (e: Entry): Entry => ({ ...e, fields: Object.fromEntries(Object.entries(e.fields ?? {}).filter(([, v]) => v !== '')) });
  return !sameJson(filled(entry), filled(keepPropagation(newEntry(mode), entry)));
}

// A locator as the back end takes it: 4, 6 or 8 characters of field, square,
// subsquare and extended square; an empty one is none.
const WHOLE_LOCATOR = /^[A-Ra-r]{2}\d{2}(?:[A-Xa-x]{2}(?:\d{2})?)?$/;
export const locatorWellFormed = (locator: string) => locator.trim() === '' || WHOLE_LOCATOR.test(locator.trim());

// A typed start more than a day past the clock is asked about before it is
// saved: a year typed wrong puts contacts at the top of the log for good.
const FUTURE_MS = 24 * 60 * 60 * 1000;
export const datedAhead = (startUtc: string | null | undefined, now: number = Date.now()) => !!startUtc && Date.parse(startUtc) - now > FUTURE_MS;

// The entry after a logged contact or a clear: fresh, keeping the path and,
// while a time is typed, that time.
export function freshEntry(entry: Entry, mode: string, typedTime: boolean): Entry {
  const next = keepPropagation(newEntry(mode), entry);
  return typedTime ? { ...next, start_utc: entry.start_utc } : next;
}

export function withField(entry: Entry, name: string, value: string): Entry {
  return { ...entry, fields: withFieldValue(entry.fields, name, value) };
}

// ---- readiness ------------------------------------------------------------

export interface Belt extends BeltEquipment {
  mode: string;
  frequency: string;
}

export function beltFromOperating(operating: Operating | undefined): Belt {
  const o = operating;
  return resolveBelt(o, {
    band: o?.band ?? '',
    mode: o?.mode ?? '',
    frequency: o?.frequency_hz != null ? formatMhz(o.frequency_hz) : '',
    power: o?.tx_pwr ?? '',
    ...beltEquipmentOf(o),
  });
}

export function readinessHint(operating: Operating | undefined, belt: Belt, bands: readonly VocabularyBand[]): string {
  if (!operating?.station_callsign) return translate('Dodaj profil pracy, żeby zacząć logować.');
  const text = belt.frequency.trim();
  const { hz, refused } = readFrequency(text);
  if (refused === 'unreadable') return translate(FREQUENCY_TEXT);
  if (refused === 'limits' && hz !== null) return withUnitSlip(translate(INVALID_FREQUENCY_TEXT), hz, bands);
  if (bands.length > 0 && hz !== null && bandOfFrequency(hz, bands) === '')
    return withUnitSlip(translate('{0} MHz nie leży w żadnym paśmie — popraw częstotliwość albo wybierz pasmo.', { 0: text }), hz, bands);
  if (!belt.band && !belt.mode) return translate('Uzupełnij podświetlone pola: pasmo i emisja.');
  if (!belt.band) return translate('Uzupełnij podświetlone pole: pasmo.');
  if (!belt.mode) return translate('Uzupełnij podświetlone pole: emisja.');
  return '';
}

export const FREQUENCY_TEXT = 'Wpisz częstotliwość w MHz, np. 14.250.';
// The back end's own refusal of a contact's frequency ("invalid frequency"),
// in the interface's words: the page refuses with it what the back end would.
export const INVALID_FREQUENCY_TEXT = 'Nieprawidłowa częstotliwość.';
// Above this the back end refuses a contact's frequency, as it does none at all.
export const MAX_FREQUENCY_HZ = 1_000_000_000_000;

export const frequencyWithinLimits = (hz: number) => hz >= 1 && hz <= MAX_FREQUENCY_HZ;

// Whether a typed frequency stops a save: unreadable, or one the back end refuses.
export const frequencyRefused = (text: string): boolean => readFrequency(text).refused !== null;

// The typed frequency read: its Hz (null when empty or unreadable) and why
// it cannot be taken, if so (it cannot be read, or lies out of limits).
function readFrequency(text: string): { hz: number | null; refused: 'unreadable' | 'limits' | null } {
  const trimmed = text.trim();
  const hz = trimmed ? parseMhz(trimmed) : null;
  if (trimmed && hz === null) return { hz, refused: 'unreadable' };
  return { hz, refused: hz !== null && !frequencyWithinLimits(hz) ? 'limits' : null };
}

// A whole number of MHz that lies in no band, but in one read as kHz or Hz,
// was typed in the wrong unit; said after `said`, with what to type.
function withUnitSlip(said: string, hz: number, bands: readonly VocabularyBand[]): string {
  if (hz % 1_000_000 !== 0) return said;
  const n = hz / 1_000_000;
  for (const [unit, read] of [
    ['kHz', n * 1_000],
    ['Hz', n],
  ] as const) {
    if (bandOfFrequency(read, bands) !== '')
      return `${said} ${translate('{0} to liczba w {1}, nie w MHz: wpisz {2}.', { 0: String(n), 1: unit, 2: formatMhz(read) })}`;
  }
  return said;
}

// The operating settings the belt asks for, or null when the belt says what
// they say already. An unreadable frequency throws the frequency text.
export function operatingFromBelt(operating: Operating, belt: Belt): Operating | null {
  const band = belt.band.trim();
  const mode = belt.mode.trim().toUpperCase();
  const { hz, refused } = readFrequency(belt.frequency);
  if (refused) throw new Error(translate(refused === 'unreadable' ? FREQUENCY_TEXT : INVALID_FREQUENCY_TEXT));
  const power = belt.power.trim();
  const resolution = beltResolution(operating, belt);
  const antenna = antennaInEffect(belt, resolution);
  const manual = resolution ? settingsManual(resolution) : belt.antennaManual;
  const differs =
    band !== operating.band ||
    mode !== operating.mode ||
    hz !== (operating.frequency_hz ?? null) ||
    power !== (operating.tx_pwr ?? '') ||
    belt.rig !== operating.my_rig ||
    antenna !== operating.my_antenna ||
    (resolution !== null && manual !== !!operating.antenna_manual) ||
    belt.rigCustom !== !!operating.rig_custom ||
    belt.antennaCustom !== !!operating.antenna_custom;
  if (!differs) return null;
  const sameBandMode = band === operating.band && mode === operating.mode;
  return {
    ...operating,
    band,
    mode,
    submode: sameBandMode ? operating.submode : '',
    frequency_hz: hz,
    tx_pwr: power,
    my_rig: belt.rig,
    my_antenna: antenna,
    antenna_manual: manual,
    antenna_custom: belt.antennaCustom,
    rig_custom: belt.rigCustom,
    rig_choices: rigList(operating),
    antenna_choices: antennaList(operating, resolution),
  };
}

// What the belt keeps when the settings come back as it sent them.
export const equipmentKey = (o: Operating) =>
  JSON.stringify([o.my_rig, o.my_antenna, !!o.rig_custom, !!o.antenna_manual, !!o.antenna_custom, o.tx_pwr]);

// ---- locators and bearings -----------------------------------------------

// ---- history marks --------------------------------------------------------

export type { HistorySlot };

export type History = ContactHistoryReply;

// Whether two values read from JSON hold the same data.
export function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null || Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a)) return a.length === (b as unknown[]).length && a.every((x, i) => sameJson(x, (b as unknown[])[i]));
  const keys = Object.keys(a);
  const other = b as Record<string, unknown>;
  return (
    keys.length === Object.keys(other).length && keys.every((k) => Object.hasOwn(other, k) && sameJson((a as Record<string, unknown>)[k], other[k]))
  );
}

// No history yet: what an answer without a count reads as.
const NO_HISTORY: History = {
  b4: 0,
  today: 0,
  dxcc: null,
  cq_zone: null,
  itu_zone: null,
  count: 0,
  last: null,
  contacts: [],
  ids: [],
  channels: [],
  group: '',
  slots: [],
  country: [],
  place: null,
};

export function readHistory(answer: ContactHistoryReply | null | undefined): History {
  return typeof answer?.count === 'number' ? answer : NO_HISTORY;
}

export interface CallMark {
  text: string;
  title: string;
  b4: boolean;
  today: boolean;
}

export function callMark(history: History, band: string): CallMark | null {
  if (!history.count) return null;
  const today = history.today ?? 0;
  const b4 = history.b4 ?? 0;
  if (today > 0)
    return {
      text: `B4 ×${b4}`,
      title: translate('Powtórka z dzisiaj: ta stacja jest już dziś w dzienniku na {0} w tej grupie emisji, z tego profilu pracy: {1}×', {
        0: band,
        1: today,
      }),
      b4: true,
      today: true,
    };
  if (b4 > 0)
    return {
      text: `B4 ×${b4}`,
      title: translate('Ta stacja jest już w dzienniku na {0} w tej grupie emisji: {1}×', { 0: band, 1: b4 }),
      b4: true,
      today: false,
    };
  return {
    text: `×${history.count}`,
    title: translate('Znana stacja, ale na {0} w tej grupie emisji jeszcze nie. Wszystkich łączności: {1}', {
      0: band || '—',
      1: history.count,
    }),
    b4: false,
    today: false,
  };
}

export const STANDARD_BANDS = ['160m', '80m', '40m', '30m', '20m', '17m', '15m', '12m', '10m', '6m', '2m', '70cm'];

export function slotColumns(slots: readonly HistorySlot[], currentBand: string): string[] {
  const columns = [...STANDARD_BANDS];
  for (const band of [...slots.map((s) => s.band), currentBand]) {
    if (band && !columns.some((c) => c.toLowerCase() === band.toLowerCase())) columns.push(band);
  }
  return columns;
}

// ---- rates -----------------------------------------------------------------

export function contactRates(starts: readonly string[], now: number): { rate10: number; rate60: string } {
  const times = starts.map((s) => Date.parse(s)).filter((t) => !Number.isNaN(t));
  const within = (minutes: number) => times.filter((t) => now - t >= 0 && now - t <= minutes * 60_000).length;
  const last60 = within(60);
  const allWithin = times.length > 0 && last60 === times.length;
  return { rate10: within(10) * 6, rate60: allWithin && times.length >= 60 ? '60+' : String(last60) };
}

// ---- input -----------------------------------------------------------------

export function randomId(): string {
  return crypto.randomUUID();
}

export const EMPTY_OPERATING: Operating = {
  station_callsign: '',
  operator: '',
  my_gridsquare: '',
  band: '',
  mode: '',
  submode: '',
  frequency_hz: null,
  references: [],
  contest_id: '',
  serial: 0,
  tx_pwr: '',
  my_rig: '',
  my_antenna: '',
  my_city: '',
};

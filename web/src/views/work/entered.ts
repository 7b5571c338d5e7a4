// A contact as the operator entered it: what was typed, the second of its
// first Enter and the station it was made on, kept as one record from that
// Enter on. The line, the waiting contacts, the entries set aside, the
// stored submission and the draft all carry this record whole, so that no
// stage can keep the fields and drop the time or the station.
import type { EnteredStationForm } from '../../generated/records';
import { translate } from '../../i18n';
import { callWellFormed, datedAhead, frequencyRefused, locatorWellFormed, operatingFromBelt, parseTypedTime, randomId, sameJson } from './workLogic';
import type { Belt, Entry, Operating, TypedTime } from './workLogic';
import { formatMhz } from '../shared/vocabulary';

export interface Activity {
  id: string;
  name: string;
}

export interface EnteredStation {
  operating: Operating;
  activity: Activity | null;
}

// What could not be taken from the belt at the Enter, and so is taken from
// the belt as it stands when the contact goes: the frequency (with its
// band) or the mode.
export type OpenPart = 'frequency' | 'mode';

export interface Entered {
  // The contact's own name from its first Enter on; a stored submission
  // names it too, so that a page that dies while sending it never keeps it
  // twice.
  key: string;
  entry: Entry;
  // The second of its first Enter ("2026-12-29T14:02:11Z"); null while it
  // was never entered (a line set aside), or when a draft of an older
  // version did not keep it.
  at: string | null;
  // The station it was entered on; null as `at`.
  station: EnteredStation | null;
  open: OpenPart[];
  // The typed time of the line at its Enter; null on the live clock.
  time: TypedTime | null;
  // The start far ahead that the operator confirmed for this contact.
  aheadConfirmed?: string | null;
  // The back end's settled refusal of its last sending.
  refused?: string;
}

// What the line keeps of a contact that came back into it.
export type Origin = Omit<Entered, 'entry'>;

export const secondOf = (ms: number) => new Date(ms).toISOString().slice(0, 19) + 'Z';

// The station the belt stands for at this moment: the settings it would
// apply, with what it cannot say (an unreadable or refused frequency, no
// band, no mode) left open for the moment the contact goes.
export function stationOfBelt(operating: Operating, belt: Belt, activity: Activity | null): { station: EnteredStation; open: OpenPart[] } {
  const open: OpenPart[] = [];
  let readable = belt;
  if (frequencyRefused(belt.frequency) || !belt.band.trim()) {
    open.push('frequency');
    readable = { ...belt, frequency: operating.frequency_hz != null ? formatMhz(operating.frequency_hz) : '' };
  }
  if (!belt.mode.trim()) open.push('mode');
  return { station: { operating: operatingFromBelt(operating, readable) ?? operating, activity }, open };
}

// The record an Enter hands over: a contact entered before keeps its first
// Enter's time and station; a new one takes this moment's.
export function enter(
  entry: Entry,
  origin: Origin | null,
  now: { ms: number; operating: Operating; belt: Belt; activity: Activity | null; time: TypedTime | null },
): Entered {
  if (origin?.at) return { ...origin, entry, time: now.time, refused: undefined };
  const { station, open } = stationOfBelt(now.operating, now.belt, now.activity);
  return {
    key: origin?.key ?? randomId(),
    entry,
    at: secondOf(now.ms),
    station,
    open,
    time: now.time,
    aheadConfirmed: origin?.aheadConfirmed ?? null,
  };
}

// A line's content that was never entered, set aside whole.
export const setAside = (entry: Entry, time: TypedTime | null): Entered => ({ key: randomId(), entry, at: null, station: null, open: [], time });

export const originOf = (r: Entered): Origin => {
  const origin: Entered = { ...r };
  delete (origin as Partial<Entered>).entry;
  return origin;
};

// The station a waiting contact goes with: its own, with what was open at
// its Enter taken from `now` (what the belt applies as the contact goes);
// null while `now` cannot say it. A record of an older version, which kept
// no station, goes with `now`.
export function savedWith(r: Entered, now: Operating | null, activity: Activity | null): EnteredStation | null {
  if (!r.station) return now ? { operating: now, activity } : null;
  let operating = r.station.operating;
  if (r.open.length > 0 && !now) return null;
  if (now && r.open.includes('frequency')) operating = { ...operating, band: now.band, frequency_hz: now.frequency_hz };
  if (now && r.open.includes('mode')) operating = { ...operating, mode: now.mode, submode: now.submode };
  return { operating, activity: r.station.activity };
}

// The contest serial is the station's running count, which the back end
// keeps: two settings that differ in it alone are the same station.
const sameStation = (a: EnteredStation, operating: Operating, activity: Activity | null) =>
  sameJson({ ...a.operating, serial: 0 }, { ...operating, serial: 0 }) && sameJson(a.activity ?? null, activity ?? null);

// Longer than an ordinary save takes, however busy the back end: the radio
// read at the save still says what it said at the Enter.
const RADIO_STILL_MS = 10_000;

interface SubmissionOf {
  entry: Entry;
  expected_operating: Operating | null;
  station?: EnteredStationForm;
  radio_split?: boolean;
}

// What is sent for a contact: its start is the second of its Enter (or its
// typed time). While the station applied now is the one it was entered on,
// the back end checks that against its own settings as for any contact;
// else the contact carries its station and profile.
export function submissionOf(r: Entered, applied: Operating, activity: Activity | null, nowMs: number): SubmissionOf {
  const entry = { ...r.entry, start_utc: r.entry.start_utc ?? r.at };
  const station = savedWith(r, applied, activity) ?? { operating: applied, activity };
  if (sameStation(station, applied, activity)) {
    const live = r.entry.start_utc === null && r.at !== null && nowMs - Date.parse(r.at) < RADIO_STILL_MS;
    return { entry, expected_operating: applied, ...(live ? { radio_split: true } : {}) };
  }
  return { entry, expected_operating: null, station: { operating: station.operating, activity: station.activity } };
}

// Why the page cannot save the contact as it stands, said in the
// operator's language; 'ahead' asks for the operator's word on its date.
export function pageRefusal(r: Entered, nowMs: number = Date.now()): { text: string; ahead: boolean } | null {
  const e = r.entry;
  if (!callWellFormed(e.call)) return { text: translate('Znak może mieć tylko litery, cyfry i „/” (do 32 znaków).'), ahead: false };
  if (!locatorWellFormed(e.gridsquare)) return { text: translate('Lokator ma 4, 6 albo 8 znaków, np. JO91, JO91ab albo JO91ab12.'), ahead: false };
  if (r.time && !parseTypedTime(r.time)) return { text: translate('Wpisz datę jako 2026-09-11 i czas jako 14:09:58.'), ahead: false };
  if (datedAhead(e.start_utc, nowMs) && r.aheadConfirmed !== e.start_utc)
    return {
      text: translate('Łączność z datą {0} — ponad dobę po dzisiejszej. Zapisać ją z tą datą?', { 0: (e.start_utc ?? '').slice(0, 10) }),
      ahead: true,
    };
  return null;
}

// The record put back among the waiting contacts at its place in the
// typed order (records of unknown time go last).
export function inTypedOrder(queue: readonly Entered[], r: Entered): Entered[] {
  const rest = queue.filter((q) => q.key !== r.key);
  const at = r.at;
  const before = at === null ? -1 : rest.findIndex((q) => q.at === null || q.at > at);
  return before < 0 ? [...rest, r] : [...rest.slice(0, before), r, ...rest.slice(before)];
}

// One line of what a waiting contact will be saved with: its start, band,
// mode, frequency and, when it is another, the station.
export function savedWithText(r: Entered, station: EnteredStation | null, stationNow: string, nowMs: number = Date.now()): string {
  const start = r.entry.start_utc ?? r.at;
  const parts: string[] = [];
  if (!start) parts.push(translate('czas zapisu (wersja, z której pochodzi, nie zachowała czasu wpisania)'));
  else
    parts.push(
      start.slice(0, 10) === secondOf(nowMs).slice(0, 10) ? `${start.slice(11, 19)} UTC` : `${start.slice(0, 10)} ${start.slice(11, 19)} UTC`,
    );
  // While the belt cannot say what stays open, what the contact keeps of
  // its Enter is said, and the rest as what the belt will say.
  const o = station?.operating ?? r.station?.operating;
  const open = !station && (!r.station || r.open.includes('frequency'));
  if (open) parts.push(translate('pasmo i częstotliwość — jak na pasku w chwili zapisu'));
  else parts.push(o?.band || '—');
  if (o && (station || !r.open.includes('mode'))) parts.push(o.mode || '—');
  if (!open && o?.frequency_hz != null) parts.push(`${formatMhz(o.frequency_hz)} MHz`);
  if (!o) return parts.join(' · ');
  if (o.station_callsign && o.station_callsign !== stationNow) parts.push(o.station_callsign);
  if (!r.station) parts.push(translate('stacja z paska (wersja, z której pochodzi, jej nie zachowała)'));
  return parts.join(' · ');
}

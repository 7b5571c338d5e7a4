// The display forms of the confirmations dialog and its service tabs. Times
// are cut from RFC 3339 UTC text, never put through a time zone.
import { currentContact, type QsoView, type StoredAnswer } from '../../bridge';
import type { UnpairedRow } from '../../generated/records';

// 2026-10-04T18:05:30Z -> 2026-10-04 18:05 UTC
export function minuteTime(utc: string): string {
  return `${utc.slice(0, 10)} ${utc.slice(11, 16)} UTC`;
}

// 2026-10-04T18:05:30Z -> 2026-10-04 18:05:30
export function secondTime(utc: string): string {
  return `${utc.slice(0, 10)} ${utc.slice(11, 19)}`;
}

// Unix seconds.
export function storedTime(seconds: number): string {
  return minuteTime(new Date(seconds * 1000).toISOString());
}

export type MatchItem = Pick<UnpairedRow, 'call' | 'start_utc' | 'band' | 'mode'>;

export function contactLine(item: MatchItem): string {
  return `${item.call} · ${minuteTime(item.start_utc)} · ${item.band.toLowerCase()} ${item.mode}`;
}

export function longContactLine(item: MatchItem): string {
  return `${item.call} · ${secondTime(item.start_utc)} UTC · ${item.band.toLowerCase()} ${item.mode}`;
}

// A contact paired through the relaxed key: the call as logged, as the
// service gave it, and the logged contact.
export function looseLine(logged: string, theirs: string, item: { start_utc: string; band: string; mode: string }): string {
  return `${logged} ← ${theirs} · ${minuteTime(item.start_utc)} · ${item.band.toLowerCase()} ${item.mode}`;
}

// A ticked row in the dialog's heading; the band as stored.
export function rowLine(view: QsoView): string {
  const c = currentContact(view);
  if (!c) return view.id;
  return `${c.call} · ${secondTime(c.start_utc ?? '')} UTC · ${c.band} ${c.mode}`;
}

export function distinct(values: Iterable<string>): string[] {
  return [...new Set(values)];
}

// The own callsigns of the ticked rows: upper case, distinct, none empty.
export function ownCallsigns(rows: readonly QsoView[]): string[] {
  return distinct(rows.map((r) => (currentContact(r)?.station_callsign ?? '').trim().toUpperCase()).filter(Boolean));
}

export function rowCallsigns(rows: readonly QsoView[]): string[] {
  return distinct(rows.map((r) => currentContact(r)?.call ?? '').filter(Boolean));
}

// A list member of an answer; anything else (a stored answer of an older
// shape) reads as empty.
export const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

// An answer, fresh or stored, as its members; anything but an object reads
// as one without members.
export const storedAnswer = <T>(answer: unknown): StoredAnswer<T> => (answer && typeof answer === 'object' ? answer : {});

// The total of review lists, each item one line.
export const linesTotal = (lines: Readonly<Record<string, readonly string[]>>): number => Object.values(lines).reduce((n, l) => n + l.length, 0);

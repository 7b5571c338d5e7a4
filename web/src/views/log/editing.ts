// The contact editor's rules without the page: the typed time, frequency and
// band keeping each other, reports and submode following the mode, blank
// fields leaving the map, and the sent-card choice. Cases: editing.test.ts.
import type { Contact } from '../../bridge';
import { bandOfFrequency, frequencyInBand, parseMhz, submodeAfter, type Vocabulary } from '../shared/vocabulary';
import { parseTypedTime, reportsForMode } from '../shared/entry';

export const startText = (utc: string | null | undefined) => (utc ?? '').slice(0, 19).replace('T', ' ');

// "2026-09-17 21:01" or with "T" and seconds, as a canonical UTC instant;
// null for a text that is no real instant in that form.
export function readStart(text: string): string | null {
  const m = /^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2}(?::\d{2})?)$/.exec(text.trim());
  return m ? parseTypedTime({ date: m[1], clock: m[2] }) : null;
}

// Merges the values; a field left blank leaves the map.
export function withFields(contact: Contact, patch: Readonly<Record<string, string>>): Contact {
  const fields = { ...(contact.fields ?? {}) };
  for (const [name, value] of Object.entries(patch)) {
    if (value.trim()) fields[name] = value;
    else delete fields[name];
  }
  return { ...contact, fields };
}

function withBandMode(contact: Contact, band: string, mode: string, vocabulary: Vocabulary): Contact {
  if (band === contact.band && mode === contact.mode) return contact;
  const submode = submodeAfter(contact.submode, contact, { band, mode }, vocabulary);
  return { ...contact, band, mode, submode };
}

// A readable frequency names its band (empty when none holds it); an
// unreadable or empty text leaves the contact without a frequency.
export function withFrequency(contact: Contact, text: string, vocabulary: Vocabulary): Contact {
  const hz = parseMhz(text);
  if (hz === null) return { ...contact, frequency_hz: null };
  return { ...withBandMode(contact, bandOfFrequency(hz, vocabulary.bands), contact.mode, vocabulary), frequency_hz: hz };
}

// The typed frequency stays only while the chosen band holds it.
export function withBand(contact: Contact, band: string, text: string, vocabulary: Vocabulary): { contact: Contact; text: string } {
  const hz = parseMhz(text);
  const keep = hz !== null && frequencyInBand(hz, band, vocabulary.bands);
  const next = withBandMode(contact, band, contact.mode, vocabulary);
  return keep ? { contact: next, text } : { contact: { ...next, frequency_hz: null }, text: '' };
}

export function withMode(contact: Contact, mode: string, vocabulary: Vocabulary): Contact {
  return withBandMode(reportsForMode(contact, contact.mode, mode), contact.band, mode, vocabulary);
}

// The current value first when the list lacks it, so a select never hides it.
export function choicesWith(current: string, list: readonly string[]): string[] {
  return current && !list.includes(current) ? [current, ...list] : [...list];
}

export const submodeChoices = (contact: Contact, vocabulary: Vocabulary) =>
  choicesWith(contact.submode, vocabulary.submodes?.[contact.mode.trim().toUpperCase()] ?? []);

const upper = (v: string | undefined) => (v ?? '').trim().toUpperCase();

// The sent-card select joins QSL_SENT and its route: "YB" and "YD" stand for
// a card sent via the bureau or direct.
export function sentChoice(fields: Readonly<Record<string, string>>): string {
  const sent = upper(fields.QSL_SENT);
  const via = upper(fields.QSL_SENT_VIA);
  return sent === 'Y' && (via === 'B' || via === 'D') ? `Y${via}` : sent;
}

export function sentPatch(choice: string, fields: Readonly<Record<string, string>>): Record<string, string> {
  if (choice === 'YB' || choice === 'YD') return { QSL_SENT: 'Y', QSL_SENT_VIA: choice.slice(1) };
  return { QSL_SENT: choice, QSL_SENT_VIA: choice === 'Y' ? (fields.QSL_SENT_VIA ?? '') : '' };
}

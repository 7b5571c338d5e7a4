// The entry-line fields' rules that need no page: programs and what they ask
// of the entry (references, counted fields, the contest exchange), the code
// texts of a reference input, and the catalog code widths. Shared with the
// profile dialog. Pinned by fields.test.ts.
import type { CountedField as CountedDefinition, ExchangePart, Logging, Operating, Program, Reference } from '../../../generated/records';
import { formatLocator } from '../../../geo/locator';
import { translate } from '../../../i18n';
import { compileReferencePattern, type ReferencePattern } from './referencePattern';

// ---- programs --------------------------------------------------------------

// The back end's records of a program: the snapshot's installed programs,
// their rules and what those ask of the entry.
export type { CountedField as CountedDefinition, ExchangePart, Logging, Program } from '../../../generated/records';

const sameCall = (a: string, b: string) => a.trim().toUpperCase() === b.trim().toUpperCase();

// Active, signed, and for every station or for this one.
export function programApplies(program: Program, stationCall: string): boolean {
  return program.active && !!program.signed && (!program.station_callsign || sameCall(program.station_callsign, stationCall));
}

const activeSigned = (program: Program) => program.active && !!program.signed;

// ---- counted fields --------------------------------------------------------

export interface CountedField {
  adif: string;
  label: string;
  example: string;
  accepts: CountedDefinition[];
}

export function countedFields(programs: readonly Program[], stationCall: string): CountedField[] {
  const out: CountedField[] = [];
  for (const program of programs) {
    const field = program.rules.field;
    if (!field || !programApplies(program, stationCall)) continue;
    const known = out.find((f) => f.adif === field.adif);
    if (known) known.accepts.push(field);
    else out.push({ adif: field.adif, label: field.label, example: field.example ?? '', accepts: [field] });
  }
  return out;
}

// A pattern that does not compile, or whose step budget runs out, accepts
// everything: the program's rules are the back end's to check, and the hint
// must not block a contact.
function patternMatches(pattern: string, value: string): boolean {
  return compileReferencePattern(pattern)?.test(value) ?? true;
}

export function acceptsValue(definition: CountedDefinition, value: string): boolean {
  const values = definition.values;
  if (values.range) {
    if (!/^\d+$/.test(value)) return false;
    const n = Number(value);
    return values.range[0] <= n && n <= values.range[1];
  }
  if (values.list && values.list.length > 0) return values.list.includes(value);
  if (values.pattern) return patternMatches(values.pattern, value);
  return true;
}

export const countedValue = (value: string | undefined) => (value ?? '').trim().toUpperCase();

// The label each counted field of the contact's station goes by: the first
// definition that accepts its value; absent when none does.
export function countedLabels(
  programs: readonly Program[],
  contact: { station_callsign: string; fields: Record<string, string> },
): Record<string, string | undefined> {
  const out: Record<string, string | undefined> = {};
  for (const field of countedFields(programs, contact.station_callsign)) {
    const value = countedValue(contact.fields?.[field.adif]);
    out[field.adif] = value ? field.accepts.find((d) => acceptsValue(d, value))?.label : field.label;
  }
  return out;
}

// ---- references ------------------------------------------------------------

type Side = Reference['side'];

export function referencePrograms(programs: readonly Program[], references: readonly Reference[], side: Side, stationCall: string): string[] {
  const out: string[] = [];
  const add = (name: string | null | undefined) => {
    if (name && !out.includes(name)) out.push(name);
  };
  for (const program of programs) if (programApplies(program, stationCall)) add(program.rules.reference_program);
  for (const reference of references) if (reference.side === side) add(reference.program);
  return out;
}

// Codes of a reference text: split at commas, trimmed, empties dropped.
export function splitCodes(text: string): string[] {
  return text
    .split(',')
    .map((c) => c.trim())
    .filter(Boolean);
}

// The code still being typed: the last one, while the input has the focus
// and no comma closes it.
export function typingCode(text: string, focused: boolean): string {
  if (!focused || text.trimEnd().endsWith(',')) return '';
  const codes = splitCodes(text);
  return codes[codes.length - 1] ?? '';
}

export function codesText(references: readonly Reference[], program: string, side: Side): string {
  return references
    .filter((r) => r.program === program && r.side === side)
    .map((r) => r.code)
    .join(', ');
}

// The list after a change of one program's text: the other references as
// they were, then one reference for each distinct code of the new text.
export function withCodes(references: readonly Reference[], program: string, side: Side, text: string): Reference[] {
  const others = references.filter((r) => !(r.program === program && r.side === side));
  const codes = [...new Set(splitCodes(text))];
  return [...others, ...codes.map((code) => ({ program, code, side }))];
}

export interface ReferenceFormat {
  example: string;
  pattern: ReferencePattern | null;
  source: string;
}

// The format of a program's codes: from the first program naming it that has
// one. A pattern that does not compile, or refuses its own example, is not
// used.
export function referenceFormat(programs: readonly Program[], program: string): ReferenceFormat | null {
  const owner = programs.find((p) => p.rules.reference_program === program && p.rules.reference_format);
  const format = owner?.rules.reference_format;
  if (!format) return null;
  let pattern: ReferencePattern | null = null;
  if (format.pattern) {
    pattern = compileReferencePattern(format.pattern);
    if (pattern?.run(format.example) !== 'match') pattern = null;
  }
  return { example: format.example, pattern, source: pattern ? (format.pattern ?? '') : '' };
}

// Codes that do not look like the program's codes; the one being typed is
// not judged yet.
export function unusualCodes(codes: readonly string[], typing: string, pattern: ReferencePattern | null): string[] {
  if (!pattern) return [];
  return codes.filter((c, i) => !(c === typing && i === codes.length - 1) && pattern.run(c) === 'no-match');
}

// Codes the pattern could not judge within its step budget; not flagged as
// unusual, but said so.
export function unjudgedCodes(codes: readonly string[], typing: string, pattern: ReferencePattern | null): string[] {
  if (!pattern) return [];
  return codes.filter((c, i) => !(c === typing && i === codes.length - 1) && pattern.run(c) === 'budget');
}

// ---- contest ---------------------------------------------------------------

export function contestLogging(programs: readonly Program[], contestId: string): Logging | null {
  if (!contestId.trim()) return null;
  return programs.find((p) => activeSigned(p) && p.rules.logging?.contest_id === contestId)?.rules.logging ?? null;
}

const PART_ORDER: readonly ExchangePart[] = ['serial', 'cq_zone', 'itu_zone', 'locator'];

export const SENT_PART_NAMES: Record<ExchangePart, string> = {
  serial: 'kolejny numer',
  cq_zone: 'strefa CQ',
  itu_zone: 'strefa ITU',
  locator: 'lokator',
};

export const sentPartName = (part: ExchangePart) => translate(SENT_PART_NAMES[part]);

export interface SentPart {
  part: ExchangePart;
  value: string;
}

const zone = (n: number | null | undefined) => (n == null || !Number.isFinite(n) || n <= 0 ? '' : String(n).padStart(2, '0'));

// What the station sends in a contest, in the fixed order; parts without a
// value are left out.
export function sentParts(
  logging: Logging | null,
  operating: Pick<Operating, 'serial' | 'my_gridsquare'> | undefined,
  zones: { cq: number; itu: number } | null | undefined,
): SentPart[] {
  const listed = logging?.sent?.length ? logging.sent : (['serial', 'locator'] as ExchangePart[]);
  const value = (part: ExchangePart): string => {
    switch (part) {
      case 'serial':
        return operating?.serial != null ? String(operating.serial) : '';
      case 'cq_zone':
        return zone(zones?.cq);
      case 'itu_zone':
        return zone(zones?.itu);
      case 'locator':
        return formatLocator(operating?.my_gridsquare ?? '');
    }
  };
  return PART_ORDER.filter((p) => listed.includes(p))
    .map((part) => ({ part, value: value(part) }))
    .filter((p) => p.value !== '');
}

// Whether the contest's exchange holds the serial: without a program, or
// one that lists nothing, it does.
export function sendsSerial(programs: readonly Program[], contestId: string): boolean {
  const sent = contestLogging(programs, contestId)?.sent;
  return !sent?.length || sent.includes('serial');
}

// The field a contest receives as a zone: the entry line then leaves it to
// the exchange and offers no input of its own.
export function receivedZoneField(logging: Logging | null): string {
  if (logging?.received === 'cq_zone') return 'CQZ';
  if (logging?.received === 'itu_zone') return 'ITUZ';
  return '';
}

// ---- catalog code widths (kept with the catalogs, which the programs screen drops) ----

export { catalogCodeLengths, onCatalogReset, resetCatalogCodeLengths, type CodeLengths } from '../../shared/catalogs';

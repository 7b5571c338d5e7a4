// What the references typed bring: the marks of each code (new, repeat, not
// in the catalog, retired), their compact summary, and the gains per
// program of the contact being typed. Pinned by marks.test.ts.
import { startTransition, useState, type RefObject } from 'react';

import { desktopRequest } from '../../../bridge';
import type { ActiveProgram, Reference, ReferenceMark, ReferenceMarksReply, Report } from '../../../generated/records';
import { useDebouncedRequest } from '../../../hooks/useDebouncedRequest';
import { translate } from '../../../i18n';
import type { Program } from './fields';

export type { ActiveProgram, ReferenceMark, ReferenceMarksReply };

export type Gain = 'new' | 'wait' | 'done' | 'none';
const GAINS: readonly Gain[] = ['new', 'wait', 'done', 'none'];

export const NO_MARKS: ReferenceMarksReply = { marks: [], programs: [], gain: [], new_ones: [], activation: [], in_activation: 0 };

// ---- one mark --------------------------------------------------------------

export type MarkKind = 'unlisted' | 'retired' | 'new' | 'repeat';

export function markKind(mark: ReferenceMark): MarkKind {
  if (mark.catalog && !mark.catalog.listed) return 'unlisted';
  if (mark.catalog?.retired) return 'retired';
  return mark.new ? 'new' : 'repeat';
}

export function markText(mark: ReferenceMark): string {
  switch (markKind(mark)) {
    case 'unlisted':
      return translate('spoza katalogu');
    case 'retired':
      return translate('wycofana');
    case 'new':
      return '★ NEW';
    case 'repeat':
      return `#${mark.count + 1}`;
  }
}

export function markClass(mark: ReferenceMark): string {
  const kind = markKind(mark);
  return kind === 'repeat' ? 'mark' : `mark ${kind}`;
}

export function markTitle(mark: ReferenceMark): string {
  const source = mark.catalog?.source ?? '';
  switch (markKind(mark)) {
    case 'unlisted':
      return translate('{0}: nie ma w katalogu ({1}). Sprawdź kod — albo katalog nie zna jeszcze tej referencji.', { 0: mark.code, 1: source });
    case 'retired':
      return translate('{0}: wycofana według katalogu ({1}).', { 0: mark.code, 1: source });
    case 'new':
      return translate('{0}: pierwsza łączność z tą referencją', { 0: mark.code });
    case 'repeat':
      return translate('{0}: {1}. łączność z tą referencją', { 0: mark.code, 1: mark.count + 1 });
  }
}

export const p2pTitle = (codes: string) => translate('{0}: park to park', { 0: codes });

// The first mark of a code, program and code compared without letter case.
export function markFor(marks: readonly ReferenceMark[], program: string, code: string): ReferenceMark | undefined {
  const p = program.toUpperCase();
  const c = code.toUpperCase();
  return marks.find((m) => m.program.toUpperCase() === p && m.code.toUpperCase() === c);
}

// ---- the compact summary ---------------------------------------------------

export interface SummaryItem {
  kind: MarkKind | 'p2p';
  text: string;
  title: string;
}

const SEVERAL: Record<'new' | 'unlisted' | 'retired', string> = {
  new: '★ {0} nowe',
  unlisted: '{0} spoza katalogu',
  retired: '{0} wycofane',
};

// The marks of a row of reference inputs in a few words: P2P first, then
// new, unlisted and retired marks, each kind counted when it has several.
export function markSummary(marks: readonly ReferenceMark[], severalCodes: boolean): SummaryItem[] {
  const out: SummaryItem[] = [];
  const p2p = marks.filter((m) => m.p2p);
  if (p2p.length) out.push({ kind: 'p2p', text: 'P2P', title: p2pTitle(p2p.map((m) => m.code).join(', ')) });
  for (const kind of ['new', 'unlisted', 'retired'] as const) {
    const ofKind = marks.filter((m) => markKind(m) === kind);
    if (!ofKind.length) continue;
    const title = ofKind.map(markTitle).join('\n');
    let text: string;
    if (ofKind.length > 1) text = translate(SEVERAL[kind], { 0: ofKind.length });
    else if (kind === 'new') text = severalCodes ? `★ ${ofKind[0].code}` : markText(ofKind[0]);
    else text = severalCodes ? `${ofKind[0].code} ${markText(ofKind[0])}` : markText(ofKind[0]);
    out.push({ kind, text, title });
  }
  return out;
}

// ---- activation counters -----------------------------------------------------

export interface ActivationEntry {
  key: string;
  label: string;
  count: number;
  target: number | null;
  // the bar's fill in percent, only with a target
  fill: number | null;
  done: boolean;
}

// One counter per own reference, with today's count from the answer (none
// yet counts as 0); the label is the code, preceded by the program when the
// code does not start with the program's name.
export function activationEntries(own: readonly Pick<Reference, 'program' | 'code'>[], answer: ReferenceMarksReply): ActivationEntry[] {
  return own.map((r) => {
    const a = answer.activation.find((x) => x.program.toUpperCase() === r.program.toUpperCase() && x.code.toUpperCase() === r.code.toUpperCase());
    const count = a?.count ?? 0;
    const target = a?.target ? a.target : null;
    return {
      key: `${r.program}:${r.code}`,
      label: r.code.toUpperCase().startsWith(r.program.toUpperCase()) ? r.code : `${r.program} ${r.code}`,
      count,
      target,
      fill: target ? Math.min(100, (count / target) * 100) : null,
      done: target !== null && count >= target,
    };
  });
}

// ---- program gains ---------------------------------------------------------

export function programGain(answer: ReferenceMarksReply, program: ActiveProgram, call: string): Gain | null {
  if (call.trim().length < 3) return null;
  const entry = answer.gain.find((g) => g.digest === program.digest && g.station === program.station_callsign);
  return GAINS.find((g) => g === entry?.gain) ?? null;
}

export const programLabel = (program: Program) => program.rules.reference_program || program.rules.name;

// Counted, confirmed and worked contacts of a program's last result, each
// at least the one before.
export function creditCounts(result: Report | null): { credited: number; confirmed: number; worked: number } {
  const credited = result?.evaluation.score ?? 0;
  const confirmed = Math.max(credited, result?.confirmed_score ?? 0);
  const worked = Math.max(confirmed, result?.worked_score ?? 0);
  return { credited, confirmed, worked };
}

export interface GainBar {
  counted: number;
  other: number;
  waiting: number;
  self: number;
}

// The four parts of a program's bar as percentages; the parts of other
// channels and waiting contacts count only where the program credits
// confirmations alone.
export function gainBar(program: ActiveProgram, gain: Gain | null): GainBar {
  const result = program.last_result;
  const { credited, confirmed, worked } = creditCounts(result);
  const confirmedOnly = !!program.rules.filter.confirmed_only;
  const other = confirmedOnly ? confirmed - credited : 0;
  const waiting = confirmedOnly ? worked - confirmed : 0;
  const self = gain === 'new' ? 1 : 0;
  const whole = Math.max(result?.target ?? 0, credited + other + waiting + self, 1);
  const pct = (n: number) => (n / whole) * 100;
  return { counted: pct(credited), other: pct(other), waiting: pct(waiting), self: pct(self) };
}

export interface GainRows {
  listed: { program: ActiveProgram; gain: Gain | null }[];
  unrelated: string[];
  fresh: number;
}

// Activator programs are never listed; those the contact does not concern
// are folded into one line.
export function gainRows(answer: ReferenceMarksReply, call: string): GainRows {
  const listed: GainRows['listed'] = [];
  const unrelated: string[] = [];
  let fresh = 0;
  for (const program of answer.programs) {
    if (program.rules.role === 'activator') continue;
    const gain = programGain(answer, program, call);
    if (gain === 'none') unrelated.push(program.rules.name);
    else listed.push({ program, gain });
    if (gain === 'new') fresh += 1;
  }
  return { listed, unrelated, fresh };
}

// ---- the request -----------------------------------------------------------

export interface MarksDraft {
  call: string;
  band: string;
  mode: string;
  gridsquare: string;
  dxcc: string;
  cqz: string;
  state: string;
  fields: Record<string, string>;
}

export const MARKS_WAIT_MS = 250;

const pairs = (references: readonly Reference[]) => references.map((r) => [r.program, r.code]);

// The marks of the references typed: asked 250 ms after the last change
// while visible; an answer for an older key is dropped and a failure keeps
// the marks there are.
export function useReferenceMarks(
  visible: boolean,
  references: readonly Reference[],
  own: readonly Reference[],
  draft: MarksDraft,
  // The log's version: contacts that arrive from elsewhere move the counts.
  version = 0,
  // When the call was last typed: the wait counts from the key.
  typed?: RefObject<number>,
): ReferenceMarksReply {
  const [answer, setAnswer] = useState<ReferenceMarksReply>(NO_MARKS);
  const key = JSON.stringify([pairs(references), pairs(own), draft, version]);
  useDebouncedRequest({
    active: visible,
    key,
    wait: MARKS_WAIT_MS,
    since: typed,
    ask: () => desktopRequest({ command: 'reference_marks', references, own, draft }),
    // Drawn as a transition: asked before the history of the same call, its
    // answer often lands while the history's is drawn, which goes first.
    onAnswer: (marks) => startTransition(() => setAnswer(marks)),
  });
  return answer;
}

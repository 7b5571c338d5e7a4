// One input per reference program for one side of the contact: the codes
// as a comma-separated text, their marks, and hints for codes that do not
// look like the program's. Props only, so the contact editor and the
// profile dialog use it as the entry line does.
import { useEffect, useRef, useState, type ReactNode } from 'react';

import type { Reference } from '../../../generated/records';
import { translate } from '../../../i18n';
import {
  catalogCodeLengths,
  codesText,
  onCatalogReset,
  referenceFormat,
  referencePrograms,
  splitCodes,
  typingCode,
  unjudgedCodes,
  unusualCodes,
  withCodes,
  type CodeLengths,
  type Program,
} from './fields';
import { markClass, markFor, markKind, markSummary, markText, markTitle, p2pTitle, type ReferenceMark } from './marks';
import { upperCaseInput } from '../../shared/upperCase';

type Side = Reference['side'];

function textsOf(references: readonly Reference[], side: Side): Record<string, string> {
  const texts: Record<string, string> = {};
  for (const r of references) if (r.side === side && !(r.program in texts)) texts[r.program] = codesText(references, r.program, side);
  return texts;
}

// The catalog widths, asked again when a catalog is installed.
export function useCodeLengths(): CodeLengths {
  const [lengths, setLengths] = useState<CodeLengths>(new Map());
  const [round, setRound] = useState(0);
  useEffect(() => onCatalogReset(() => setRound((r) => r + 1)), []);
  useEffect(() => {
    let gone = false;
    void catalogCodeLengths().then((l) => !gone && setLengths(l));
    return () => {
      gone = true;
    };
  }, [round]);
  return lengths;
}

export function MarkSummary(props: { marks: readonly ReferenceMark[]; severalCodes: boolean }) {
  const items = markSummary(props.marks, props.severalCodes);
  if (!items.length) return null;
  return (
    <span className="ref-marks entry-marks">
      {items.map((item) => (
        <span key={item.kind} className={item.kind === 'p2p' ? 'mark p2p' : `mark ${item.kind}`} title={item.title}>
          {item.text}
        </span>
      ))}
    </span>
  );
}

export interface ReferenceFieldsProps {
  programs: readonly Program[];
  references: readonly Reference[];
  side: Side;
  onChange: (references: Reference[]) => void;
  stationCall?: string;
  marks?: readonly ReferenceMark[];
  compact?: boolean;
  disabled?: boolean;
  children?: ReactNode;
}

export function ReferenceFields(props: ReferenceFieldsProps) {
  const { programs, references, side, stationCall = '', marks = [], compact = false } = props;
  const [texts, setTexts] = useState(() => textsOf(references, side));
  const [focused, setFocused] = useState<string | null>(null);
  const reported = useRef(JSON.stringify(references));
  const lengths = useCodeLengths();

  // A list from outside (a spot taken, a cleared entry) rebuilds the texts;
  // the list this component reported itself leaves them as typed.
  const given = JSON.stringify(references);
  useEffect(() => {
    if (given === reported.current) return;
    reported.current = given;
    setTexts(textsOf(JSON.parse(given) as Reference[], side));
  }, [given, side]);

  const offered = referencePrograms(programs, [], side, stationCall);
  const shown = referencePrograms(programs, references, side, stationCall);
  for (const [program, text] of Object.entries(texts)) if (text.trim() && !shown.includes(program)) shown.push(program);
  if (!shown.length) return props.children ? <div className="reference-fields">{props.children}</div> : null;

  const change = (program: string, text: string) => {
    setTexts((t) => ({ ...t, [program]: text }));
    const next = withCodes(references, program, side, text);
    reported.current = JSON.stringify(next);
    props.onChange(next);
  };

  const allCodes = shown.flatMap((p) => splitCodes(texts[p] ?? ''));
  const summaryMarks: ReferenceMark[] = [];
  const inputs = shown.map((program) => {
    const text = texts[program] ?? '';
    const codes = splitCodes(text);
    const typing = typingCode(text, focused === program);
    const format = referenceFormat(programs, program);
    const width = lengths.get(program.toUpperCase());
    const chars = width?.chars ?? (format?.example.length || 0);
    const sample = format?.example || width?.sample || '';
    const label = side === 'local' ? translate('Moja referencja {0}', { 0: program }) : `${program} korespondenta`;
    const unusual = unusualCodes(codes, typing, format?.pattern ?? null);
    const unjudged = unjudgedCodes(codes, typing, format?.pattern ?? null);
    const codeMarks = codes
      .map((code) => ({ code, mark: markFor(marks, program, code) }))
      .filter((m): m is { code: string; mark: ReferenceMark } => {
        if (!m.mark) return false;
        if (format?.pattern) return format.pattern.test(m.code);
        const kind = markKind(m.mark);
        return !(m.code === typing && (kind === 'unlisted' || kind === 'retired'));
      });
    summaryMarks.push(...codeMarks.map((m) => m.mark));
    return (
      <div key={program} className="reference-field">
        <label
          className={`entry-field reference${chars ? ' coded' : ''}`}
          style={chars ? ({ '--code-chars': Math.max(chars, text.length) } as React.CSSProperties) : undefined}
        >
          <span className="caption">{compact ? program : label}</span>
          <input
            className="mono"
            maxLength={2048}
            autoComplete="off"
            spellCheck={false}
            aria-label={compact ? label : undefined}
            placeholder={sample || translate('Kod lub kody oddzielone przecinkami')}
            title={sample ? translate('Np. {0} · kilka kodów oddziel przecinkami', { 0: sample }) : undefined}
            value={text}
            disabled={props.disabled}
            onFocus={() => setFocused(program)}
            onBlur={() => setFocused(null)}
            onChange={(e) => change(program, upperCaseInput(e))}
          />
        </label>
        {!compact && codeMarks.length > 0 && (
          <span className="ref-marks">
            {codeMarks.map(({ code, mark }) => (
              <span key={code} className="ref-mark">
                {mark.p2p && (
                  <span className="mark p2p" title={p2pTitle(code)}>
                    P2P
                  </span>
                )}
                <span className={markClass(mark)} title={markTitle(mark)}>
                  {codes.length > 1 ? `${code} ` : ''}
                  {markText(mark)}
                </span>
              </span>
            ))}
          </span>
        )}
        {!offered.includes(program) && <p className="hint ref-hint">{translate('Referencja zachowana w tym wpisie; program nieaktywny.')}</p>}
        {unusual.length > 0 && (
          <p className="hint ref-hint unusual">{translate('Nietypowy kod {0} · wzór {1}', { 0: unusual.join(', '), 1: format?.example ?? '' })}</p>
        )}
        {unjudged.length > 0 && (
          <p className="hint ref-hint unusual">{translate('Wzorzec programu jest zbyt złożony, by sprawdzić kod {0}', { 0: unjudged.join(', ') })}</p>
        )}
      </div>
    );
  });

  return (
    <div className={`reference-fields${compact ? ' compact' : ''}`}>
      {inputs}
      {compact && <MarkSummary marks={summaryMarks} severalCodes={allCodes.length > 1} />}
      {props.children}
    </div>
  );
}

// What the log knows about the call being typed: the history request after
// a pause in typing, answers for an older call dropped, and the candidate
// values for the entry's empty fields.
import { useEffect, useMemo, useRef, useState } from 'react';

import { contactHistory } from '../../bridge/work';
import { translate } from '../../i18n';
import { entityName } from './countries';
import { readHistory, type Entry, type History } from './rules';

export const HISTORY_WAIT_MS = 300;
export const MIN_CALL = 3;

export interface HistoryState {
  call: string;
  pending?: boolean;
  data?: History;
  error?: string;
}

export const CONTEXT_FIELDS = ['NAME', 'QTH', 'GRIDSQUARE', 'COUNTRY', 'DXCC', 'CQZ', 'ITUZ', 'EMAIL', 'STATE', 'CNTY', 'IOTA'] as const;
export type ContextField = (typeof CONTEXT_FIELDS)[number];
export const LOCATION_FIELDS: ReadonlySet<string> = new Set(['QTH', 'GRIDSQUARE', 'COUNTRY', 'DXCC', 'CQZ', 'ITUZ', 'STATE', 'CNTY', 'IOTA']);

export interface Candidate {
  value: string;
  sources: string[];
}
export type Candidates = Partial<Record<ContextField, Candidate[]>>;

export const PREFIX_SOURCE = () => translate('Prefiks');

export function contextFieldLabel(field: ContextField): string {
  switch (field) {
    case 'NAME':
      return translate('Imię');
    case 'GRIDSQUARE':
      return translate('Lokator');
    case 'COUNTRY':
      return translate('Kraj');
    case 'CQZ':
      return translate('Strefa CQ');
    case 'ITUZ':
      return translate('Strefa ITU');
    case 'STATE':
      return translate('Stan / prowincja');
    case 'CNTY':
      return translate('Powiat / hrabstwo');
    case 'EMAIL':
      return 'E-mail';
    default:
      return field;
  }
}

const same = (a: string, b: string) => a.trim().toUpperCase() === b.trim().toUpperCase();

function add(candidates: Candidates, field: string, value: unknown, source: string): void {
  if (typeof value !== 'string' || !value.trim() || !(CONTEXT_FIELDS as readonly string[]).includes(field)) return;
  const list = (candidates[field as ContextField] ??= []);
  const found = list.find((c) => same(c.value, value));
  if (found) {
    if (!found.sources.includes(source)) found.sources.push(source);
  } else list.push({ value, sources: [source] });
}

// The history's candidates: the last contact's fields (not its country), its
// locator, and the prefix's entity; countries are the DXCC candidates' names.
export function historyCandidates(history: History | undefined): Candidates {
  const candidates: Candidates = {};
  if (!history) return candidates;
  const last = history.last as { gridsquare?: string; fields?: Record<string, string> } | null | undefined;
  const source = translate('Historia');
  if (last) {
    for (const [name, value] of Object.entries(last.fields ?? {})) if (name !== 'COUNTRY') add(candidates, name, value, source);
    add(candidates, 'GRIDSQUARE', last.gridsquare, source);
  }
  if (history.dxcc) add(candidates, 'DXCC', String(history.dxcc), PREFIX_SOURCE());
  const countries: Candidate[] = [];
  for (const c of candidates.DXCC ?? []) {
    const name = entityName(c.value);
    if (!name) continue;
    const found = countries.find((x) => same(x.value, name));
    if (found) found.sources.push(...c.sources.filter((s) => !found.sources.includes(s)));
    else countries.push({ value: name, sources: [...c.sources] });
  }
  if (countries.length) candidates.COUNTRY = countries;
  else delete candidates.COUNTRY;
  return candidates;
}

export const isSlashedCall = (call: string) => call.includes('/');

export function entryValue(entry: Entry, field: ContextField): string {
  if (field === 'NAME') return entry.name;
  if (field === 'QTH') return entry.qth;
  if (field === 'GRIDSQUARE') return entry.gridsquare;
  return entry.fields?.[field] ?? '';
}

export function withEntryValue(entry: Entry, field: ContextField, value: string): Entry {
  if (field === 'NAME') return { ...entry, name: value };
  if (field === 'QTH') return { ...entry, qth: value };
  if (field === 'GRIDSQUARE') return { ...entry, gridsquare: value };
  return { ...entry, fields: { ...entry.fields, [field]: value } };
}

// The value a field has in effect: the entry's own, else the candidate the
// rules would fill in.
export function fillValue(candidates: Candidates, field: ContextField, call: string): string {
  const list = candidates[field] ?? [];
  if (isSlashedCall(call) && LOCATION_FIELDS.has(field)) return list.find((c) => c.sources.includes(PREFIX_SOURCE()))?.value ?? '';
  return list[0]?.value ?? '';
}

export function contextValue(entry: Entry, candidates: Candidates, field: ContextField): string {
  const own = entryValue(entry, field);
  return own.trim() ? own : fillValue(candidates, field, entry.call.trim().toUpperCase());
}

export function useContactContext(
  rawCall: string,
  refreshKey: string,
  visible: boolean,
  band: string,
  mode: string,
  contest: string,
): { call: string; history: HistoryState | null; values: Candidates } {
  const call = rawCall.trim().toUpperCase();
  const [history, setHistory] = useState<HistoryState | null>(null);
  const current = useRef(call);
  current.current = call;

  useEffect(() => {
    if (!visible || call.length < MIN_CALL) return;
    const timer = setTimeout(() => {
      setHistory((h) => (h && h.call === call && h.data ? { ...h, pending: true } : { call, pending: true }));
      contactHistory(call, band.trim(), mode.trim(), contest).then(
        (answer) => current.current === call && setHistory({ call, data: readHistory(answer) }),
        () => current.current === call && setHistory({ call, error: translate('Nie udało się odczytać historii.') }),
      );
    }, HISTORY_WAIT_MS);
    return () => clearTimeout(timer);
  }, [call, band, mode, contest, visible, refreshKey]);

  const shown = history && history.call === call && call.length >= MIN_CALL ? history : null;
  const data = shown?.data;
  const values = useMemo(() => historyCandidates(data), [data]);
  return { call, history: shown, values };
}

// What the log and the callbook know about the call being typed: the history
// and callbook requests after a pause in typing, answers for an older call
// dropped, and the candidate values for the entry's empty fields.
import { useMemo, useState, useSyncExternalStore, type RefObject } from 'react';

import { contactHistory, lookupAnswersEpoch, lookupCall, onLookupAnswersForgotten } from '../../bridge/work';
import type { LookupAccountView, LookupReply, Profile } from '../../generated/records';
import { useDebouncedRequest } from '../../hooks/useDebouncedRequest';
import { translate } from '../../i18n';
import { entityName } from '../shared/countries';
import { withFieldValue } from '../shared/fieldValues';
import { readHistory, sameJson, type Entry, type History } from './workLogic';

export const HISTORY_WAIT_MS = 300;
export const MIN_CALL = 3;

interface RequestState<T> {
  call: string;
  pending?: boolean;
  data?: T;
  error?: string;
}
export type HistoryState = RequestState<History>;
export type OnlineState = RequestState<LookupReply>;

// The callbook account of the snapshot; its password never reaches the page.
export type LookupAccount = LookupAccountView;

// The provider texts of the two callbooks, as profiles carry them and as the
// shell's profile-page opener takes them, with their display names.
export const CALLBOOKS: readonly { provider: string; name: string }[] = [
  { provider: 'qrz.com', name: 'QRZ.com' },
  { provider: 'hamqth.com', name: 'HamQTH' },
];

// The known callbooks named in a profile's provider text, in its order.
export function profileCallbooks(provider: string): { provider: string; name: string }[] {
  const named = provider.split(' + ').map((p) => p.trim());
  return named.flatMap((p) => CALLBOOKS.filter((c) => c.provider === p.toLowerCase()));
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
export const CACHE_SOURCE = () => translate('pamięć lokalna');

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

const PROFILE_FIELDS: [ContextField, keyof Profile][] = [
  ['NAME', 'name'],
  ['QTH', 'qth'],
  ['GRIDSQUARE', 'gridsquare'],
  ['DXCC', 'dxcc'],
  ['CQZ', 'cq_zone'],
  ['ITUZ', 'itu_zone'],
  ['EMAIL', 'email'],
  ['STATE', 'state'],
  ['CNTY', 'county'],
  ['IOTA', 'iota'],
];

// The source a callbook field is shown with: the provider that gave it, and
// the local cache when it came from there.
export function lookupSource(answer: LookupReply, field: string): string {
  const provider = answer.sources[field] || answer.profile?.provider || '';
  return answer.cached || answer.cached_fields.includes(field) ? `${provider} · ${CACHE_SOURCE()}` : provider;
}

// The callbook's display name stands in for the name when the name is empty
// or the callbook's own; any other name is shown as it is.
export function profileDisplayName(answer: LookupReply | undefined, name: string): { text: string; source: string } | null {
  const profile = answer?.profile;
  const shown = profile?.display_name?.trim();
  if (!answer || !profile || !shown) return null;
  if (name.trim() && name.trim().toUpperCase() !== profile.name.trim().toUpperCase()) return null;
  return { text: shown, source: lookupSource(answer, 'DISPLAY_NAME') };
}

// The candidates of both sources. The callbook comes first; the history's last
// contact only once no callbook answer is awaited, and for each field only
// where the callbook gave nothing or agrees; the prefix always gives DXCC
// and the zones.
// Countries are the DXCC candidates' entity names. Pinned by the table in
// context.test.ts.
export function contextCandidates(history: History | undefined, callbook: { pending?: boolean; data?: LookupReply } | null = null): Candidates {
  const candidates: Candidates = {};
  const answer = callbook?.data;
  if (answer?.profile) for (const [field, key] of PROFILE_FIELDS) add(candidates, field, answer.profile[key], lookupSource(answer, field));
  const fromCallbook = new Map(Object.entries(candidates).map(([f, list]) => [f, list.map((c) => c.value)]));
  const last = history?.last as { gridsquare?: string; fields?: Record<string, string> } | null | undefined;
  if (last && !callbook?.pending) {
    const source = translate('Historia');
    const agrees = (field: string, value: unknown) => {
      const given = fromCallbook.get(field);
      return !given?.length || (typeof value === 'string' && given.some((v) => same(v, value)));
    };
    for (const [name, value] of Object.entries(last.fields ?? {}))
      if (name !== 'COUNTRY' && agrees(name, value)) add(candidates, name, value, source);
    if (agrees('GRIDSQUARE', last.gridsquare)) add(candidates, 'GRIDSQUARE', last.gridsquare, source);
  }
  if (history?.dxcc) add(candidates, 'DXCC', String(history.dxcc), PREFIX_SOURCE());
  // The country data's zones, as a save fills them into a contact that names
  // none: a call never worked shows them too.
  if (history?.cq_zone) add(candidates, 'CQZ', String(history.cq_zone), PREFIX_SOURCE());
  if (history?.itu_zone) add(candidates, 'ITUZ', String(history.itu_zone), PREFIX_SOURCE());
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
  return { ...entry, fields: withFieldValue(entry.fields, field, value) };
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
  accounts: readonly LookupAccount[],
  visible: boolean,
  band: string,
  mode: string,
  contest: string,
  // When the call was last typed: the pause counts from the key.
  typed?: RefObject<number>,
): { call: string; history: HistoryState | null; online: OnlineState | null; values: Candidates } {
  const call = rawCall.trim().toUpperCase();
  const [history, setHistory] = useState<HistoryState | null>(null);
  const [lookup, setLookup] = useState<OnlineState | null>(null);
  const accountKey = accounts.map((a) => `${a.provider}\t${a.username}`).join('\n');

  // The history answer belongs to the call; band, mode, contest and a
  // refresh ask again.
  useDebouncedRequest({
    active: visible && call.length >= MIN_CALL,
    key: JSON.stringify([call, band, mode, contest, refreshKey]),
    answerKey: call,
    wait: HISTORY_WAIT_MS,
    since: typed,
    // Asked again for the call it shows, the state stays as it is: a
    // pending mark beside data is never drawn, and setting it would render
    // the whole work screen as the request goes out and again as it
    // answers.
    ask: () => {
      setHistory((h) => (h && h.call === call && h.data ? h : { call, pending: true }));
      return contactHistory(call, band.trim(), mode.trim(), contest);
    },
    // The same answer again keeps the state itself: nothing made from it is
    // made or drawn anew, and the screen is not rendered at all.
    onAnswer: (answer) => {
      const data = readHistory(answer);
      setHistory((h) => (h?.call === call && h.data && sameJson(h.data, data) ? h : { call, data }));
    },
    onFailure: () => setHistory({ call, error: translate('Nie udało się odczytać historii.') }),
  });

  // The callbook is asked per call and accounts only; an answer is kept
  // with the accounts it was asked under, so changed accounts (or forgotten
  // stored answers) ask again, and coming back to the screen keeps an
  // answer already had.
  const epoch = useSyncExternalStore(onLookupAnswersForgotten, lookupAnswersEpoch);
  const lookupKey = `${epoch}\n${accountKey}\n${call}`;
  const answered = lookup?.call === lookupKey && !lookup.pending;
  useDebouncedRequest({
    active: visible && !!accountKey && call.length >= MIN_CALL && !answered,
    key: lookupKey,
    wait: HISTORY_WAIT_MS,
    since: typed,
    onWait: () => setLookup({ call: lookupKey, pending: true }),
    ask: () => lookupCall(call),
    onAnswer: (answer) => setLookup({ call: lookupKey, data: answer }),
    onFailure: () => setLookup({ call: lookupKey, error: translate('Katalog niedostępny. Możesz logować ręcznie.') }),
  });

  const long = call.length >= MIN_CALL;
  const shown = history && history.call === call && long ? history : null;
  // Until the pending state is set, a new call's answer counts as awaited.
  let online: OnlineState | null = null;
  if (accountKey && long) {
    if (lookup?.call === lookupKey) online = { ...lookup, call };
    else if (visible) online = { call, pending: true };
  }
  const data = shown?.data;
  const onlinePending = !!online?.pending;
  const onlineData = online?.data;
  const values = useMemo(() => contextCandidates(data, { pending: onlinePending, data: onlineData }), [data, onlinePending, onlineData]);
  return { call, history: shown, online, values };
}

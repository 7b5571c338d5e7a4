// The context of the call being typed: who it is, the log's contacts with
// it, the bands and mode groups already worked, and the values the log and
// the callbook offer for the entry's fields.
import { Fragment, lazy, Suspense, useState } from 'react';

import { openProfilePage } from '../../bridge';
import { interfaceLanguage, qsoCount, translate } from '../../i18n';
import { countryName as displayName } from '../shared/countries';
import {
  CONTEXT_FIELDS,
  contextFieldLabel,
  CACHE_SOURCE,
  contextValue,
  entryValue,
  isSlashedCall,
  MIN_CALL,
  profileCallbooks,
  profileDisplayName,
  type Candidates,
  type ContextField,
  type HistoryState,
  type OnlineState,
} from './context';
import type { LookupReply, Reference } from '../../generated/records';
import type { ReferenceMarksReply } from './fields/marks';
import { ProgramGains } from './fields/ProgramGains';
import { WorkFacts, type WorkFactsInput } from './fields/WorkFacts';
import { formatLocator, locatorCentre } from '../../geo/locator';

const PathMap = lazy(() => import('../shared/map/PathMap'));
import { callWellFormed, slotColumns, type CallMark, type Entry, type History, type HistorySlot } from './workLogic';

const GROUPS: [string, string][] = [
  ['CW', 'CW'],
  ['PHONE', 'Fonia'],
  ['DATA', 'Cyfrowe'],
  ['IMAGE', 'Obraz'],
];

function BandLabel({ band }: { band: string }) {
  const m = /^(\d+(?:\.\d+)?)(m|cm|mm)$/i.exec(band);
  if (!m) return <>{band}</>;
  return (
    <>
      {m[1]}
      <span className="unit">{m[2]}</span>
    </>
  );
}

function SlotGrid(props: {
  call: string;
  history: History;
  band: string;
  picked: { band: string; group: string } | null;
  onPick: (slot: HistorySlot | null) => void;
}) {
  const slots = props.history.slots ?? [];
  const columns = slotColumns(slots, props.band);
  const groups = GROUPS.filter(([g]) => g !== 'IMAGE' || slots.some((s) => s.group === 'IMAGE'));
  const current = props.history.group ?? '';
  const countryName = displayName(props.history.dxcc ?? '');
  const country = (band: string, group: string) =>
    props.history.country?.find((c) => c.band.toLowerCase() === band.toLowerCase() && c.group === group);
  return (
    <table
      className="slot-grid"
      aria-label={translate('Pasma i emisje z tą stacją')}
      style={{ gridTemplateColumns: `auto repeat(${columns.length}, minmax(18px, 1fr))` }}
    >
      <thead>
        <tr>
          <td />
          {columns.map((b) => (
            <th key={b} scope="col" className={b.toLowerCase() === props.band.toLowerCase() ? 'current' : undefined}>
              <BandLabel band={b} />
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {groups.map(([group, label]) => (
          <tr key={group}>
            <th scope="row" className={group === current ? 'current' : undefined}>
              {translate(label)}
            </th>
            {columns.map((band) => {
              const slot = slots.find((s) => s.band.toLowerCase() === band.toLowerCase() && s.group === group);
              const isCurrent = band.toLowerCase() === props.band.toLowerCase() && group === current;
              const picked = !!slot && props.picked?.band === slot.band && props.picked.group === group;
              const classes = [
                isCurrent ? 'current' : '',
                picked ? 'picked' : '',
                isCurrent && slot && (props.history.b4 ?? 0) > 0 ? 'b4' : '',
                slot ? 'worked' : '',
                slot && slot.confirmed > 0 ? 'confirmed' : '',
              ]
                .filter(Boolean)
                .join(' ');
              const where = `${band} ${translate(label)}`;
              if (!slot) {
                const c = country(band, group);
                const title = countryName
                  ? `${where} · ${
                      c
                        ? translate('{0}: {1}, potwierdzone {2}', { 0: countryName, 1: qsoCount(c.count), 2: c.confirmed })
                        : translate('{0}: jeszcze nic', { 0: countryName })
                    }`
                  : where;
                return <td key={band} className={classes || undefined} title={title} />;
              }
              const text = translate('{0}: {1} z {2}, potwierdzone {3}', {
                0: where,
                1: qsoCount(slot.ids.length),
                2: props.call,
                3: slot.confirmed,
              });
              return (
                <td key={band} className={classes}>
                  <button type="button" title={text} aria-label={text} aria-pressed={picked} onClick={() => props.onPick(picked ? null : slot)}>
                    {slot.ids.length}
                  </button>
                </td>
              );
            })}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function relativeAge(date: string, now = Date.now()): string {
  const days = Math.max(0, Math.floor((Date.UTC(...utcDay(new Date(now))) - Date.UTC(...utcDay(new Date(date)))) / 86_400_000));
  if (days >= 365) return translate('ponad rok temu');
  const format = new Intl.RelativeTimeFormat(interfaceLanguage(), { numeric: 'auto' });
  if (days < 14) return format.format(-days, 'day');
  if (days < 61) return format.format(-Math.floor(days / 7), 'week');
  return format.format(-Math.floor(days / 30.44), 'month');
}
const utcDay = (d: Date): [number, number, number] => [d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate()];

const utcText = (time: string) => `${time.slice(0, 16).replace('T', ' ')} UTC`;
const OTHER_FIELDS: ContextField[] = ['DXCC', 'CQZ', 'ITUZ', 'EMAIL', 'STATE', 'CNTY', 'IOTA'];
const ignore = () => {};

// The entry's other context values, where all the values came from, how
// fresh the callbook's answer is and the callbook's own pages of the call.
function OtherFields(props: {
  call: string;
  entry: Entry;
  candidates: Candidates;
  answer: LookupReply | undefined;
  sourceOf: (f: ContextField, v: string) => string;
}) {
  const { entry, candidates, answer } = props;
  const profile = answer?.profile ?? null;
  const items = OTHER_FIELDS.flatMap((f) => {
    const v = entryValue(entry, f).trim();
    if (!v) return [];
    const text = f === 'CQZ' ? `CQ ${v}` : f === 'ITUZ' ? `ITU ${v}` : f === 'DXCC' ? `DXCC ${v}` : v;
    return [{ f, text, title: `${contextFieldLabel(f)} · ${props.sourceOf(f, v)}` }];
  });
  const sources = [...new Set(CONTEXT_FIELDS.flatMap((f) => (candidates[f] ?? []).flatMap((c) => c.sources)))];
  let freshness = '';
  if (answer?.profile) {
    const observed = answer.profile.observed_at ? ` ${utcText(answer.profile.observed_at)}` : '';
    freshness = `${answer.cached ? CACHE_SOURCE() : translate('odczyt katalogu')}${observed}`;
    if (!answer.cached && answer.cache_observed_at) freshness += ` · ${CACHE_SOURCE()} ${utcText(answer.cache_observed_at)}`;
  }
  const pageCall = profile?.call.trim() || props.call;
  const callbooks = profile ? profileCallbooks(profile.provider) : [];
  if (!items.length && !sources.length && !profile) return null;
  return (
    <div className="context-other">
      {items.map((i, n) => (
        <Fragment key={i.f}>
          {n > 0 && ' · '}
          <span title={i.title}>{i.text}</span>
        </Fragment>
      ))}
      {sources.length > 0 && <span className="hint"> {sources.join(' + ')}</span>}
      {freshness && <span className="hint"> · {freshness}</span>}
      {callbooks.map((c) => (
        <button
          key={c.provider}
          type="button"
          className="link profile-link"
          title={translate('Profil {0} na {1}', { 0: pageCall, 1: c.name })}
          onClick={() => openProfilePage(c.provider, pageCall).catch(ignore)}
        >
          {c.name}
        </button>
      ))}
      {profile?.incomplete && <p className="warning">{translate('QRZ: część danych wymaga subskrypcji XML.')}</p>}
    </div>
  );
}

export function ContactPanel(props: {
  call: string;
  history: HistoryState | null;
  online?: OnlineState | null;
  candidates: Candidates;
  entry: Entry;
  band: string;
  mark: CallMark | null;
  disabled: boolean;
  contest: string;
  onUse: (field: ContextField, value: string) => void;
  marks?: ReferenceMarksReply;
  references?: readonly Reference[];
  facts?: WorkFactsInput;
  onOpen?: (id: string, call: string, search: string) => void;
  onShow?: (ids: string[], label: string, call: string) => void;
  onProgram?: (key: string) => void;
  myGrid?: string;
}) {
  const [picked, setPicked] = useState<{ band: string; group: string } | null>(null);
  // Another call drops the slot picked for the last one.
  const [pickedCall, setPickedCall] = useState(props.call);
  if (pickedCall !== props.call) {
    setPickedCall(props.call);
    setPicked(null);
  }
  const { call, history, candidates, entry } = props;
  const data = history?.data;
  const value = (f: ContextField) => contextValue(entry, candidates, f);
  const sourceOf = (f: ContextField, v: string) =>
    candidates[f]?.find((c) => c.value.trim().toUpperCase() === v.trim().toUpperCase())?.sources.join(' + ') ?? translate('wpis operatora');

  // Once shown, the path map stays mounted, hidden, while the call is empty:
  // the next call then draws on the same map instead of building the world
  // again.
  const [mapKept, setMapKept] = useState(false);
  if (call && !mapKept) setMapKept(true);
  const location = (call || mapKept) && locatorCentre(props.myGrid ?? '') && (
    <section key="location" className="context-location" aria-label={call ? translate('Położenie') : undefined} hidden={!call}>
      {call && <h3 className="caption">{translate('Położenie')}</h3>}
      <Suspense fallback={<div className="path-map" />}>
        <PathMap
          myGrid={props.myGrid ?? ''}
          grid={call ? value('GRIDSQUARE') : ''}
          place={call && history?.call === call ? (data?.place ?? null) : null}
        />
      </Suspense>
    </section>
  );

  if (!call) {
    return (
      <section className="contact-context panel" aria-label={translate('Kontekst QSO')}>
        <p className="hint">{translate('Wpisz znak — pojawi się, kto to i na jakich pasmach już była łączność.')}</p>
        {location}
      </section>
    );
  }
  const name = value('NAME');
  const answer = props.online?.data;
  const shownName = profileDisplayName(answer, name);
  const place = [value('QTH'), displayName(value('DXCC')) || value('COUNTRY'), value('GRIDSQUARE') ? formatLocator(value('GRIDSQUARE')) : ''];
  // Each history contact with its id; a picked slot keeps only its own.
  const contacts = (data?.contacts ?? [])
    .map((c, i) => ({ c, id: data?.ids?.[i] ?? '' }))
    .filter(
      ({ id }) => !picked || (!!id && (data?.slots ?? []).some((s) => s.band === picked.band && s.group === picked.group && s.ids.includes(id))),
    );
  const pickedGroup = picked ? translate(GROUPS.find(([g]) => g === picked.group)?.[1] ?? picked.group) : '';
  const contestRepeats =
    props.contest && data
      ? (data.contacts ?? []).filter(
          (c) => ((c as { fields?: Record<string, string> }).fields?.CONTEST_ID ?? '').toUpperCase() === props.contest.toUpperCase(),
        )
      : [];
  const alternatives = CONTEXT_FIELDS.flatMap((f) =>
    (candidates[f] ?? []).filter((c) => c.value.trim().toUpperCase() !== entryValue(entry, f).trim().toUpperCase()).map((c) => ({ f, c })),
  );

  return (
    <section className="contact-context panel" aria-label={translate('Kontekst QSO')}>
      <header className="context-head">
        {shownName?.text || name ? <span className="context-call mono">{call}</span> : <h2 className="context-call mono">{call}</h2>}
        {props.mark && (
          <span className={`pill call-mark ${props.mark.today ? 'b4 today' : props.mark.b4 ? 'b4' : 'known'}`} title={props.mark.title}>
            {props.mark.text}
            {props.mark.today ? ` · ${translate('dziś')}` : ''}
          </span>
        )}
      </header>
      {/* The call stands in the header already, as the panel's heading when no name follows it. */}
      {(shownName?.text || name) && (
        <h2 className="context-name" title={shownName ? shownName.source : sourceOf('NAME', name)}>
          {shownName?.text || name}
        </h2>
      )}
      <p className="context-place">
        {place.some(Boolean) ? place.filter(Boolean).join(' · ') : <span className="hint">{translate('QTH nieznane')}</span>}
        {entry.fields.CQZ ? ` · CQ ${entry.fields.CQZ}` : ''}
        {entry.fields.ITUZ ? ` · ITU ${entry.fields.ITUZ}` : ''}
      </p>
      <p className="context-status" aria-live="polite">
        {props.contest &&
          data &&
          (contestRepeats.length ? (
            <span className="repeat">
              {translate('Już w zawodach: {0}× · {1}', {
                0: contestRepeats.length,
                1: [...new Set(contestRepeats.map((c) => (c as { band?: string }).band ?? ''))].join(', '),
              })}
            </span>
          ) : (
            translate('Nowy w tych zawodach')
          ))}
        {history?.pending && !data && translate('Historia…')}
        {props.online?.pending && <span> {translate('Katalog…')}</span>}
      </p>
      <div className="context-errors" aria-live="polite">
        {history?.error && <p>{history.error}</p>}
        {props.online?.error && <p>{props.online.error}</p>}
      </div>
      {isSlashedCall(call) && callWellFormed(call) && <p className="hint">{translate('Znak łamany — lokalizację wpisz ręcznie, nie z katalogu.')}</p>}
      {alternatives.length > 0 && <Alternatives alternatives={alternatives} entry={entry} disabled={props.disabled} onUse={props.onUse} />}
      <OtherFields call={call} entry={entry} candidates={candidates} answer={answer} sourceOf={sourceOf} />
      {call.length >= MIN_CALL && (
        <StationContacts
          call={call}
          history={history}
          contacts={contacts}
          picked={picked && { ...picked, label: pickedGroup }}
          onUnpick={() => setPicked(null)}
          onShow={props.onShow}
          onOpen={props.onOpen}
        />
      )}
      {props.marks && props.facts && <WorkFacts facts={props.facts} marks={props.marks} />}
      {props.marks && <ProgramGains answer={props.marks} call={call} references={props.references ?? []} onProgram={props.onProgram} />}
      {location}
      {data && (
        <SlotGrid
          call={call}
          history={data}
          band={props.band}
          picked={picked}
          onPick={(s) => setPicked(s ? { band: s.band, group: s.group } : null)}
        />
      )}
    </section>
  );
}

// The contacts with this call: how many and when the last, the slot picked
// in the grid, and the newest rows.
function StationContacts(props: {
  call: string;
  history: HistoryState | null;
  contacts: { c: unknown; id: string }[];
  picked: { band: string; group: string; label: string } | null;
  onUnpick: () => void;
  onShow?: (ids: string[], label: string, call: string) => void;
  onOpen?: (id: string, call: string, search: string) => void;
}) {
  const { call, history, contacts, picked } = props;
  const data = history?.data;
  return (
    <section className="station-contacts" aria-label={translate('Łączności z tą stacją')}>
      <h3>
        {translate('Z {0}', { 0: call })}{' '}
        <span className="hint">
          {history?.pending && !data
            ? translate('Historia…')
            : data
              ? data.count === 0
                ? translate('jeszcze nie było łączności')
                : data.last && (data.last as { start_utc?: string }).start_utc
                  ? translate('{0} · ostatnie {1}', { 0: qsoCount(data.count), 1: relativeAge((data.last as { start_utc: string }).start_utc) })
                  : qsoCount(data.count)
              : ''}
        </span>
      </h3>
      {picked && (
        <span className="pill">
          {picked.band} · {picked.label}{' '}
          <button type="button" className="quiet" aria-label={translate('Wszystkie łączności z {0}', { 0: call })} onClick={props.onUnpick}>
            ×
          </button>
        </span>
      )}
      {contacts.length > 0 && props.onShow && (
        <button
          type="button"
          className="quiet link"
          onClick={() =>
            props.onShow?.(contacts.map((r) => r.id).filter(Boolean), picked ? `${call} · ${picked.band} · ${picked.label}` : call, call)
          }
        >
          {translate('Wszystkie z tym znakiem →')}
        </button>
      )}
      {contacts.length > 0 && <HistoryRows contacts={contacts} call={call} onOpen={props.onOpen} />}
    </section>
  );
}

// What the history and the callbooks offer beyond what the entry holds.
function Alternatives(props: {
  alternatives: { f: ContextField; c: Candidates[ContextField] extends (infer T)[] | undefined ? T : never }[];
  entry: Entry;
  disabled: boolean;
  onUse: (field: ContextField, value: string) => void;
}) {
  const { alternatives, entry } = props;
  return (
    <ul className="alternatives">
      {alternatives.map(({ f, c }) => (
        <li key={`${f}:${c.value}`}>
          <span className="caption">{contextFieldLabel(f)}</span> <span className="value">{c.value}</span>{' '}
          <span className="hint">{c.sources.join(' + ')}</span>{' '}
          <button
            type="button"
            className="quiet"
            disabled={props.disabled}
            aria-label={translate('Użyj {0}: {1}', { 0: contextFieldLabel(f), 1: c.value })}
            onClick={() => props.onUse(f, c.value)}
          >
            {entryValue(entry, f).trim() ? translate('Zmień') : translate('Uzupełnij')}
          </button>
        </li>
      ))}
    </ul>
  );
}

// The newest contacts with the call, each opening its contact in the log.
function HistoryRows(props: { contacts: { c: unknown; id: string }[]; call: string; onOpen?: (id: string, call: string, search: string) => void }) {
  const { contacts, call } = props;
  return (
    <ul className="history-rows">
      {contacts.slice(0, 3).map(({ c, id }, i) => {
        const q = c as {
          call?: string;
          start_utc?: string;
          band?: string;
          mode?: string;
          rst_sent?: string;
          rst_rcvd?: string;
          comment?: string;
        };
        const text = `${(q.start_utc ?? '').slice(0, 16).replace('T', ' ')} · ${q.band} ${q.mode} · ${q.rst_sent || '—'}/${q.rst_rcvd || '—'}${q.comment ? ` — ${q.comment}` : ''}`;
        return (
          <li key={id || i} className="mono">
            {props.onOpen && id ? (
              <button
                type="button"
                className="quiet link"
                title={translate('Otwórz w Dzienniku')}
                onClick={() => props.onOpen?.(id, q.call ?? call, call)}
              >
                {text}
              </button>
            ) : (
              text
            )}
          </li>
        );
      })}
    </ul>
  );
}

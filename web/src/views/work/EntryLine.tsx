// The entry line: the contact fields, the note, the time, the details panel
// and the save controls. It edits the entry that the work screen owns.
import { useEffect, useState, type ReactNode, type RefObject } from 'react';

import type { Reference } from '../../generated/records';
import { formatNumber, translate } from '../../i18n';
import { CountedFields } from './fields/CountedFields';
import { DetailsPanel } from './fields/DetailsPanel';
import {
  contestLogging,
  countedFields,
  receivedZoneField,
  referencePrograms,
  sentPartName,
  sentParts,
  type Program,
} from './fields/fields';
import type { ReferenceMark } from './fields/marks';
import { ReferenceFields } from './fields/ReferenceFields';
import { upperCaseInput } from '../shared/upperCase';
import { formatLocator, type StationBearing } from '../../geo/locator';
import { liveTime, withField, type CallMark, type Entry, type TypedTime } from './rules';

function TimeField(props: {
  time: TypedTime | null;
  error: string;
  disabled: boolean;
  onType: (part: keyof TypedTime, value: string, live: TypedTime) => void;
  onLive: () => void;
}) {
  const [live, setLive] = useState(liveTime);
  const typed = props.time !== null;
  useEffect(() => {
    if (typed) return;
    let timer: ReturnType<typeof setInterval> | undefined;
    const startClock = () => {
      clearInterval(timer);
      if (document.hidden) return;
      setLive(liveTime());
      timer = setInterval(() => setLive(liveTime()), 1000);
    };
    startClock();
    document.addEventListener('visibilitychange', startClock);
    return () => {
      clearInterval(timer);
      document.removeEventListener('visibilitychange', startClock);
    };
  }, [typed]);
  const shown = props.time ?? live;
  return (
    <div className={`time-field${typed ? ' held' : ''}`}>
      <label>
        <span className="caption">{translate('Data')}</span>
        <input
          className="mono"
          inputMode="numeric"
          maxLength={10}
          value={shown.date}
          disabled={props.disabled}
          onChange={(e) => props.onType('date', e.currentTarget.value, liveTime())}
        />
      </label>
      <label>
        <span className="caption">{translate('Czas łączności')}</span>
        <input
          className="mono"
          inputMode="numeric"
          maxLength={8}
          value={shown.clock}
          disabled={props.disabled}
          onChange={(e) => props.onType('clock', e.currentTarget.value, liveTime())}
        />
      </label>
      <button
        type="button"
        className={`time-toggle${typed ? ' held' : ''}`}
        aria-pressed={!typed}
        disabled={!typed || props.disabled}
        title={
          typed
            ? translate('Czas wpisany ręcznie — zostaje dla kolejnych łączności. Kliknij, by wrócić do zegara.')
            : translate('Czas biegnie z zegarem. Wpisz własny, by go zatrzymać (np. przy przepisywaniu z zeszytu).')
        }
        onClick={props.onLive}
      >
        {typed ? translate('ręcznie') : translate('na żywo')}
      </button>
      {props.error && (
        <p className="field-error" role="alert">
          {props.error}
        </p>
      )}
    </div>
  );
}

export function BearingField(props: { bearing: StationBearing | null; ownLocator: string; otherLocator: string }) {
  const b = props.bearing;
  const title = !props.ownLocator.trim()
    ? translate('Podaj lokator stacji w profilu pracy, a pojawi się tu azymut do korespondenta.')
    : b?.rough
      ? translate('Przybliżony: do środka kraju z prefiksu. Dokładny, gdy znany jest lokator korespondenta.')
      : b
        ? translate('Od {0} do {1}', { 0: formatLocator(props.ownLocator), 1: formatLocator(props.otherLocator) })
        : translate('Wpisz znak albo lokator korespondenta.');
  return (
    <div className="bearing-field" title={title}>
      <span className="caption">{translate('Azymut')}</span>
      {b ? (
        <span className="bearing-value mono">
          <span className="bearing-arrow" aria-hidden="true" style={{ transform: `rotate(${b.bearing}deg)` }}>
            ↑
          </span>
          {b.rough ? '≈' : ''}
          {b.bearing}° · {translate('{0} km', { 0: formatNumber(b.km) })}
        </span>
      ) : (
        <span className="bearing-value">—</span>
      )}
    </div>
  );
}

export interface EntryLineProps {
  entry: Entry;
  onChange: (entry: Entry, field?: string) => void;
  callRef: RefObject<HTMLInputElement | null>;
  locked: boolean;
  listener: boolean;
  mark: CallMark | null;
  bearing: StationBearing | null;
  ownLocator: string;
  time: TypedTime | null;
  timeError: string;
  onTimeType: (part: keyof TypedTime, value: string, live: TypedTime) => void;
  onTimeLive: () => void;
  details: boolean;
  onDetails: (open: boolean) => void;
  saved: string;
  changed: boolean;
  clearArmed: boolean;
  onClear: () => void;
  ready: boolean;
  busy: boolean;
  band: string;
  mode: string;
  hint: string;
  contest: string;
  programs: readonly Program[];
  stationCall: string;
  ownReferences: boolean;
  serial: number;
  ownLocatorSent: string;
  stationZones: { cq: number; itu: number } | null;
  marks: readonly ReferenceMark[];
  referencesRef?: RefObject<HTMLDivElement | null>;
  onSubmit: () => void;
  onInputFocus: (index: number) => void;
  unsettled: boolean;
  draftError: string;
}

export function EntryLine(props: EntryLineProps) {
  const { entry, locked } = props;
  const set = (patch: Partial<Entry>, field: string) => props.onChange({ ...entry, ...patch }, field);
  const setField = (name: string, value: string) => props.onChange(withField(entry, name, value), name);
  const contest = props.contest.trim() !== '';
  const callLabel = props.listener ? translate('Słyszana stacja') : props.ownReferences ? translate('Znak łowcy') : translate('Znak');
  const onFocusInput = (e: React.FocusEvent<HTMLFormElement>) => {
    if (!(e.target instanceof HTMLInputElement)) return;
    const inputs = [...e.currentTarget.querySelectorAll('input')];
    props.onInputFocus(inputs.indexOf(e.target));
  };
  const logging = contest ? contestLogging(props.programs, props.contest) : null;
  const sent = contest ? sentParts(logging, { serial: props.serial, my_gridsquare: props.ownLocatorSent }, props.stationZones) : [];
  const receivedZone = receivedZoneField(logging);
  const counted = countedFields(props.programs, props.stationCall).filter((f) => f.adif !== receivedZone);
  const remotePrograms = referencePrograms(props.programs, entry.remote_references ?? [], 'remote', props.stationCall);
  const referencesRow =
    referencePrograms(props.programs, [], 'remote', props.stationCall).length > 0 ||
    (entry.remote_references ?? []).length > 0 ||
    counted.length > 0;
  const elsewhere = [...counted.map((f) => f.adif), ...(receivedZone ? [receivedZone] : [])];
  const onDetailsFields = (fields: Record<string, string>, name: string) => props.onChange({ ...entry, fields }, name);
  const field = (label: string, node: ReactNode, className = '') => (
    <label className={`entry-field ${className}`}>
      <span className="caption">{label}</span>
      {node}
    </label>
  );
  const saveLabel =
    props.busy && !props.unsettled
      ? translate('Zapisywanie…')
      : props.band && props.mode
        ? `${translate('Zapisz')} ${props.band} ${props.mode}`
        : translate('Zapisz QSO');
  const sentText = (p: (typeof sent)[number]) => (p.part === 'serial' ? translate('nr {0}', { 0: p.value }) : p.value);

  return (
    <form
      className={`entry-line${contest ? ' contest' : ''}`}
      aria-label={translate('Wpis łączności')}
      onFocus={onFocusInput}
      onSubmit={(e) => {
        e.preventDefault();
        props.onSubmit();
      }}
    >
      <div className={`contact-fields with-place${contest ? ' contest' : ''}${props.listener ? ' listener' : ''}`}>
        <div
          className={`entry-field call-field${props.mark ? ' marked' : ''}`}
          style={
            {
              '--call-length': Math.max(entry.call.length, 6),
              ...(props.mark ? { '--mark-room': `${props.mark.text.length * 7.3 + 26}px` } : {}),
            } as React.CSSProperties
          }
        >
          <label className="entry-field">
          <span className="caption">{callLabel}</span>
          <input
            ref={props.callRef}
            className={`mono call-input${props.mark?.b4 ? ' call-b4' : ''}`}
            required
            maxLength={32}
            pattern="[A-Za-z0-9/]*"
            placeholder="SP5ABC"
            autoComplete="off"
            spellCheck={false}
            value={entry.call}
            disabled={locked}
            onChange={(e) => set({ call: upperCaseInput(e) }, 'call')}
          />
          </label>
          {props.mark && (
            <span
              className={`call-mark ${props.mark.today ? 'b4 today' : props.mark.b4 ? 'b4' : 'known'}`}
              title={props.mark.title}
            >
              {props.mark.text}
            </span>
          )}
        </div>
        {contest &&
          field(
            logging?.exchange_label || translate('Odebrana wymiana'),
            <input
              className="mono"
              maxLength={128}
              value={entry.exchange_received}
              disabled={locked}
              onChange={(e) => set({ exchange_received: e.currentTarget.value }, 'exchange_received')}
            />,
          )}
        {props.listener &&
          field(
            translate('QSO z'),
            <input
              className="mono"
              maxLength={32}
              pattern="[A-Za-z0-9/]*"
              placeholder="SP5XYZ"
              aria-label={translate('Korespondent słyszanej stacji')}
              value={entry.fields.APP_KORVALE_SWL_WITH ?? ''}
              disabled={locked}
              onChange={(e) => setField('APP_KORVALE_SWL_WITH', upperCaseInput(e))}
            />,
          )}
        <label className="entry-field report">
          <span className="caption">{props.listener ? 'RST' : translate('RST w.')}</span>
          <input
            className="mono"
            maxLength={32}
            aria-label={props.listener ? translate('Raport') : translate('Raport wysłany')}
            value={entry.rst_sent}
            disabled={locked}
            onChange={(e) => set({ rst_sent: e.currentTarget.value }, 'rst_sent')}
          />
        </label>
        {contest && !props.listener && sent.length > 0 && (
          <span
            className="sent-facts"
            title={translate('Nadajesz: {0} — według regulaminu zawodów.', { 0: sent.map((p) => sentPartName(p.part)).join(', ') })}
          >
            <strong>{sentText(sent[0])}</strong> {sent.slice(1).map(sentText).join(' ')}
          </span>
        )}
        {!props.listener && (
          <label className="entry-field report">
            <span className="caption">{translate('RST o.')}</span>
            <input
              className="mono"
              maxLength={32}
              aria-label={translate('Raport odebrany')}
              value={entry.rst_rcvd}
              disabled={locked}
              onChange={(e) => set({ rst_rcvd: e.currentTarget.value }, 'rst_rcvd')}
            />
          </label>
        )}
        {field(
          translate('Imię'),
          <input maxLength={128} value={entry.name} disabled={locked} onChange={(e) => set({ name: e.currentTarget.value }, 'NAME')} />,
        )}
        {field(
          'QTH',
          <input
            maxLength={128}
            placeholder={translate('Miejscowość')}
            value={entry.qth}
            disabled={locked}
            onChange={(e) => set({ qth: e.currentTarget.value }, 'QTH')}
          />,
        )}
        {field(
          translate('Lokator'),
          <input
            className="mono"
            maxLength={8}
            placeholder="JO31"
            value={entry.gridsquare}
            disabled={locked}
            onChange={(e) => set({ gridsquare: formatLocator(e.currentTarget.value) }, 'GRIDSQUARE')}
          />,
          'locator',
        )}
        <BearingField bearing={props.bearing} ownLocator={props.ownLocator} otherLocator={entry.gridsquare} />
      </div>
      <div className="note-row">
        {field(
          translate('Notatka'),
          <input
            maxLength={4096}
            placeholder={translate('Opcjonalnie')}
            value={entry.comment}
            disabled={locked}
            onChange={(e) => set({ comment: e.currentTarget.value }, 'comment')}
          />,
          'note',
        )}
      </div>
      {referencesRow && (
        <div className="references-row" ref={props.referencesRef}>
          <ReferenceFields
            programs={props.programs}
            references={entry.remote_references ?? []}
            side="remote"
            stationCall={props.stationCall}
            marks={props.marks}
            compact
            disabled={locked}
            onChange={(references: Reference[]) => props.onChange({ ...entry, remote_references: references }, 'references')}
          >
            <CountedFields
              fields={entry.fields}
              counted={counted}
              disabled={locked}
              onChange={(adif, value) => setField(adif, value)}
            />
          </ReferenceFields>
        </div>
      )}
      <div className="entry-bottom">
        <TimeField
          time={props.time}
          error={props.timeError}
          disabled={locked}
          onType={props.onTimeType}
          onLive={props.onTimeLive}
        />
        <span className="saved" role="status">
          {props.saved}
        </span>
        <button
          type="button"
          className="quiet details-toggle"
          aria-expanded={props.details}
          aria-controls="contact-details"
          aria-label={props.details ? translate('Mniej pól') : translate('Więcej pól')}
          title={props.details ? translate('Mniej pól') : translate('Więcej pól')}
          onClick={() => props.onDetails(!props.details)}
        >
          ⋯
        </button>
        <button
          type="button"
          className={`quiet clear${props.clearArmed ? ' armed' : ''}`}
          title={translate('Wyczyść wpis (Esc)')}
          disabled={!props.changed || locked}
          onClick={props.onClear}
        >
          {props.clearArmed ? translate('Wyczyścić? Kliknij jeszcze raz') : translate('Wyczyść')}
        </button>
        {!props.unsettled && (
          <button type="submit" className="primary save" disabled={!props.ready || locked}>
            {saveLabel} <kbd aria-hidden="true">↵</kbd>
          </button>
        )}
      </div>
      {props.hint && !props.unsettled && <p className="hint readiness">{props.hint}</p>}
      {props.draftError && (
        <p className="warning" role="alert">
          {props.draftError}
        </p>
      )}
      {props.unsettled && (
        <div className="unsettled" role="status">
          <p>{translate('Brak potwierdzenia zapisu. Sprawdź zapis przed kolejną łącznością.')}</p>
          <button type="submit" className="primary" disabled={props.busy}>
            {translate('Sprawdź zapis QSO')}
          </button>
        </div>
      )}
      {props.details && (
        <DetailsPanel fields={entry.fields} onChange={onDetailsFields} elsewhere={elsewhere} remotePrograms={remotePrograms} disabled={locked} />
      )}
    </form>
  );
}

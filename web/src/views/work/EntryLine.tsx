// The entry line: the contact fields, the note, the time, the details panel
// and the save controls. It edits the entry that the work screen owns.
import type { ReactNode, RefObject } from 'react';

import type { Reference } from '../../generated/records';
import { translate } from '../../i18n';
import { CountedFields } from './fields/CountedFields';
import { DetailsPanel } from './fields/DetailsPanel';
import { contestLogging, countedFields, receivedZoneField, referencePrograms, sentPartName, sentParts, type Program } from './fields/fields';
import type { ReferenceMark } from './fields/marks';
import { ReferenceFields } from './fields/ReferenceFields';
import { BearingField, TimeField } from './fields/TimeField';
import { upperCaseInput } from '../shared/upperCase';
import { formatLocator, type StationBearing } from '../../geo/locator';
import { CALL_PATTERN, callWellFormed, withField, type CallMark, type Entry, type TypedTime } from './workLogic';
import type { EntryFault } from './useWorkEntry';
import { HeldEntries, WaitingContacts, type HeldItem, type Waiting } from './WaitingContacts';

// The inputs in which Enter hands the contact over, as a form's own submission does.
const TYPED_INPUTS = new Set(['text', 'search', 'tel', 'url', 'email', 'number', 'date', 'time']);

// The entry line's inputs come in groups: the entry and its wiring, what
// is known about the call, the station it is logged for, the typed time,
// and the save controls.
export interface EntryLineProps {
  line: {
    entry: Entry;
    onChange: (entry: Entry, field?: string) => void;
    locked: boolean;
    callRef: RefObject<HTMLInputElement | null>;
    referencesRef?: RefObject<HTMLDivElement | null>;
    onInputFocus: (index: number) => void;
  };
  call: {
    mark: CallMark | null;
    bearing: StationBearing | null;
    ownLocator: string;
    marks: readonly ReferenceMark[];
  };
  station: {
    listener: boolean;
    band: string;
    mode: string;
    contest: string;
    programs: readonly Program[];
    stationCall: string;
    ownReferences: boolean;
    serial: number;
    ownLocatorSent: string;
    stationZones: { cq: number; itu: number } | null;
  };
  time: {
    value: TypedTime | null;
    error: string;
    onType: (part: keyof TypedTime, value: string, live: TypedTime) => void;
    onLive: () => void;
  };
  controls: {
    saved: string;
    changed: boolean;
    clearArmed: boolean;
    onClear: () => void;
    ready: boolean;
    busy: boolean;
    hint: string;
    // Why the entry cannot be saved, said on the save button in place of the offer.
    why: string;
    details: boolean;
    onDetails: (open: boolean) => void;
    onSubmit: () => void;
    // The unacknowledged contact, waiting beside the line to be checked, and the check.
    unsettled: { call: string; savedWith: string } | null;
    onCheck: () => void;
    draftError: string;
    // A submission of this screen is under way; the line takes keys meanwhile.
    sending: boolean;
    revoked: boolean;
    fault: EntryFault;
    // Whether the entry's start lies far ahead.
    datedAhead: boolean;
    // The entries set aside while a contact came back, and the way back to each.
    held: readonly HeldItem[];
    onTakeBack: (key: string) => void;
    // The contacts that wait to be saved, or null when none waits.
    waiting: Waiting | null;
  };
}

export function EntryLine({ line, call, station, time, controls }: EntryLineProps) {
  const { entry, locked, referencesRef } = line;
  const { set, setField } = editsOf(line);
  const contest = station.contest.trim() !== '';
  const onFocusInput = (e: React.FocusEvent<HTMLFormElement>) => {
    if (!(e.target instanceof HTMLInputElement)) return;
    const inputs = [...e.currentTarget.querySelectorAll('input')];
    line.onInputFocus(inputs.indexOf(e.target));
  };
  const logging = contest ? contestLogging(station.programs, station.contest) : null;
  const receivedZone = receivedZoneField(logging);
  const counted = countedFields(station.programs, station.stationCall).filter((f) => f.adif !== receivedZone);
  const remotePrograms = referencePrograms(station.programs, entry.remote_references ?? [], 'remote', station.stationCall);
  const referencesRow =
    referencePrograms(station.programs, [], 'remote', station.stationCall).length > 0 ||
    (entry.remote_references ?? []).length > 0 ||
    counted.length > 0;
  const elsewhere = [...counted.map((f) => f.adif), ...(receivedZone ? [receivedZone] : [])];
  const onDetailsFields = (fields: Record<string, string>, name: string) => line.onChange({ ...entry, fields }, name);

  return (
    <form
      className={`entry-line${contest ? ' contest' : ''}`}
      aria-label={translate('Wpis łączności')}
      // The line says itself what stops a contact, in the operator's language.
      noValidate
      onFocus={onFocusInput}
      onSubmit={(e) => {
        e.preventDefault();
        controls.onSubmit();
      }}
      // With its save button off a form ignores Enter; the contact is still
      // handed over, to wait beside the line while the page cannot save it,
      // instead of the next call running on in its fields.
      onKeyDown={(e) => {
        if (e.key !== 'Enter' || controls.ready || e.nativeEvent.isComposing) return;
        if (!(e.target instanceof HTMLInputElement) || !TYPED_INPUTS.has(e.target.type)) return;
        e.preventDefault();
        controls.onSubmit();
      }}
    >
      <ContactFields line={line} call={call} station={station} logging={logging} fault={controls.fault} />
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
        <div className="references-row" ref={referencesRef}>
          <ReferenceFields
            programs={station.programs}
            references={entry.remote_references ?? []}
            side="remote"
            stationCall={station.stationCall}
            marks={call.marks}
            compact
            disabled={locked}
            onChange={(references: Reference[]) => line.onChange({ ...entry, remote_references: references }, 'references')}
          >
            <CountedFields fields={entry.fields} counted={counted} disabled={locked} onChange={(adif, value) => setField(adif, value)} />
          </ReferenceFields>
        </div>
      )}
      <SaveControls time={time} controls={controls} locked={locked} band={station.band} mode={station.mode} />
      {controls.details && (
        <DetailsPanel fields={entry.fields} onChange={onDetailsFields} elsewhere={elsewhere} remotePrograms={remotePrograms} disabled={locked} />
      )}
    </form>
  );
}

// An entry field's change, as a patch of the entry or as one ADIF field.
const editsOf = (line: EntryLineProps['line']) => ({
  set: (patch: Partial<Entry>, field: string) => line.onChange({ ...line.entry, ...patch }, field),
  setField: (name: string, value: string) => line.onChange(withField(line.entry, name, value), name),
});

const field = (label: string, node: ReactNode, className = '') => (
  <label className={`entry-field ${className}`}>
    <span className="caption">{label}</span>
    {node}
  </label>
);

interface ContactFieldsProps {
  line: EntryLineProps['line'];
  call: EntryLineProps['call'];
  station: EntryLineProps['station'];
  logging: ReturnType<typeof contestLogging> | null;
  fault: EntryFault;
}

// The call and what is exchanged with it, on one row.
function ContactFields({ line, call, station, logging, fault }: ContactFieldsProps) {
  const { entry, locked } = line;
  const { set, setField } = editsOf(line);
  const contest = station.contest.trim() !== '';
  const sent = contest ? sentParts(logging, { serial: station.serial, my_gridsquare: station.ownLocatorSent }, station.stationZones) : [];
  // Said beside the field as it is typed; the entry is not sent with it.
  const callFault = entry.call.trim() !== '' && !callWellFormed(entry.call);
  const callEmpty = fault === 'call' && entry.call.trim() === '';
  const sentText = (p: (typeof sent)[number]) => (p.part === 'serial' ? translate('nr {0}', { 0: p.value }) : p.value);

  return (
    <div className={`contact-fields with-place${contest ? ' contest' : ''}${station.listener ? ' listener' : ''}`}>
      <CallField line={line} call={call} station={station} callFault={callFault || callEmpty} />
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
      {station.listener &&
        field(
          translate('QSO z'),
          <input
            className="mono"
            maxLength={32}
            pattern={CALL_PATTERN}
            placeholder="SP5XYZ"
            aria-label={translate('Korespondent słyszanej stacji')}
            value={entry.fields.APP_KORVALE_SWL_WITH ?? ''}
            disabled={locked}
            onChange={(e) => setField('APP_KORVALE_SWL_WITH', upperCaseInput(e))}
          />,
        )}
      <label className="entry-field report">
        <span className="caption">{station.listener ? 'RST' : translate('RST w.')}</span>
        <input
          className="mono"
          maxLength={32}
          aria-label={station.listener ? translate('Raport') : translate('Raport wysłany')}
          value={entry.rst_sent}
          disabled={locked}
          onChange={(e) => set({ rst_sent: e.currentTarget.value }, 'rst_sent')}
        />
      </label>
      {contest && !station.listener && sent.length > 0 && (
        <span
          className="sent-facts"
          title={translate('Nadajesz: {0} — według regulaminu zawodów.', { 0: sent.map((p) => sentPartName(p.part)).join(', ') })}
        >
          <strong>{sentText(sent[0])}</strong> {sent.slice(1).map(sentText).join(' ')}
        </span>
      )}
      {!station.listener && (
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
        <input
          maxLength={128}
          data-fill="NAME"
          value={entry.name}
          disabled={locked}
          onChange={(e) => set({ name: e.currentTarget.value }, 'NAME')}
        />,
      )}
      {field(
        'QTH',
        <input
          maxLength={128}
          placeholder={translate('Miejscowość')}
          data-fill="QTH"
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
          data-fill="GRIDSQUARE"
          value={entry.gridsquare}
          disabled={locked}
          onChange={(e) => set({ gridsquare: formatLocator(e.currentTarget.value) }, 'GRIDSQUARE')}
        />,
        'locator',
      )}
      <BearingField bearing={call.bearing} ownLocator={call.ownLocator} otherLocator={entry.gridsquare} />
      {(callFault || callEmpty) && (
        <p className="field-error" id="entry-call-fault" role="alert">
          {callEmpty ? translate('Wpisz znak korespondenta.') : translate('Znak może mieć tylko litery, cyfry i „/” (do 32 znaków).')}
        </p>
      )}
    </div>
  );
}

interface CallFieldProps {
  line: EntryLineProps['line'];
  call: EntryLineProps['call'];
  station: EntryLineProps['station'];
  callFault: boolean;
}

// The call with its mark: worked before, today, or known.
function CallField({ line, call, station, callFault }: CallFieldProps) {
  const { entry, locked, callRef } = line;
  const { set } = editsOf(line);
  const callLabel = station.listener ? translate('Słyszana stacja') : station.ownReferences ? translate('Znak łowcy') : translate('Znak');
  return (
    <div
      className={`entry-field call-field${call.mark ? ' marked' : ''}`}
      style={
        {
          '--call-length': Math.max(entry.call.length, 6),
          ...(call.mark ? { '--mark-room': `${call.mark.text.length * 7.3 + 26}px` } : {}),
        } as React.CSSProperties
      }
    >
      <label className="entry-field">
        <span className="caption">{callLabel}</span>
        <input
          ref={callRef}
          className={`mono call-input${call.mark?.b4 ? ' call-b4' : ''}`}
          required
          maxLength={32}
          pattern={CALL_PATTERN}
          aria-invalid={callFault || undefined}
          aria-describedby={callFault ? 'entry-call-fault' : undefined}
          placeholder="SP5ABC"
          autoComplete="off"
          spellCheck={false}
          value={entry.call}
          disabled={locked}
          onChange={(e) => set({ call: upperCaseInput(e) }, 'call')}
        />
      </label>
      {call.mark && (
        <span className={`call-mark ${call.mark.today ? 'b4 today' : call.mark.b4 ? 'b4' : 'known'}`} title={call.mark.title}>
          {call.mark.text}
        </span>
      )}
    </div>
  );
}

interface SaveControlsProps {
  time: EntryLineProps['time'];
  controls: EntryLineProps['controls'];
  locked: boolean;
  band: string;
  mode: string;
}

// The time, the save and clear buttons, and what stands in the way of a save.
function SaveControls({ time, controls, locked, band, mode }: SaveControlsProps) {
  // Said only while a contact of this screen is under way.
  const saveLabel = controls.why
    ? controls.why
    : controls.sending
      ? translate('Zapisywanie…')
      : band && mode
        ? `${translate('Zapisz')} ${band} ${mode}`
        : translate('Zapisz QSO');
  return (
    <>
      <div className="entry-bottom">
        <TimeField time={time.value} error={time.error} ahead={controls.datedAhead} disabled={locked} onType={time.onType} onLive={time.onLive} />
        <span className="saved" role="status">
          {controls.saved}
        </span>
        <button
          type="button"
          className="quiet details-toggle"
          aria-expanded={controls.details}
          aria-controls="contact-details"
          aria-label={controls.details ? translate('Mniej pól') : translate('Więcej pól')}
          title={controls.details ? translate('Mniej pól') : translate('Więcej pól')}
          onClick={() => controls.onDetails(!controls.details)}
        >
          ⋯
        </button>
        <button
          type="button"
          className={`quiet clear${controls.clearArmed ? ' armed' : ''}`}
          title={translate('Wyczyść wpis (Esc)')}
          disabled={!controls.changed || locked}
          onClick={controls.onClear}
        >
          {controls.clearArmed ? translate('Wyczyścić? Kliknij jeszcze raz') : translate('Wyczyść')}
        </button>
        <button
          type="submit"
          className="primary save"
          disabled={!controls.ready || locked}
          aria-describedby={controls.waiting?.page ? 'entry-waiting' : controls.hint ? 'entry-readiness' : undefined}
        >
          {saveLabel} {!controls.why && <kbd aria-hidden="true">↵</kbd>}
        </button>
      </div>
      {controls.hint && !controls.waiting?.page && (
        <p className="hint readiness" id="entry-readiness" role={controls.why ? 'alert' : undefined}>
          {controls.hint}
        </p>
      )}
      {controls.waiting && <WaitingContacts waiting={controls.waiting} />}
      {controls.held.length > 0 && <HeldEntries held={controls.held} disabled={locked} onTakeBack={controls.onTakeBack} />}
      {controls.revoked && (
        <p className="warning revoked-entry" role="status">
          {translate(
            'Ten komputer został odłączony od wspólnego dziennika. Synchronizacja i zmiany są wyłączone. Zapisana historia pozostaje na komputerze.',
          )}
        </p>
      )}
      {controls.draftError && (
        <p className="warning" role="alert">
          {controls.draftError}
        </p>
      )}
      {controls.unsettled && (
        <div className="unsettled" role="status">
          <p>{translate('Brak potwierdzenia zapisu. Sprawdź zapis przed kolejną łącznością.')}</p>
          <p>
            <strong className="mono">{controls.unsettled.call}</strong> <span className="saved-with">{controls.unsettled.savedWith}</span>
          </p>
          {/* Not the form's own submission: the line's contact is not handed over by it. */}
          <button type="button" className="primary" disabled={controls.busy} onClick={controls.onCheck}>
            {translate('Sprawdź zapis QSO')}
          </button>
        </div>
      )}
    </>
  );
}

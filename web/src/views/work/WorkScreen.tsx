// The screen `praca`: the entry line, the station controls it places into
// the header strip, the context of the call being typed and the newest rows.
// The entry lives in useWorkEntry, the belt in useStationBelt, the profile
// switching in useWorkProfiles and the filling from the context in
// useContextFill; this file puts them together in their order.
import {
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ComponentProps,
  type KeyboardEvent as ReactKeyboardEvent,
  type RefObject,
} from 'react';
import { createPortal } from 'react-dom';

import { PageMessage } from '../../components/PageMessage';
import { useQuietRun } from '../../hooks/shell';
import { translate } from '../../i18n';
import { useVocabulary } from '../shared/vocabulary';
import { ContactPanel } from './ContactPanel';
import { useContactContext } from './context';
import { EntryLine } from './EntryLine';
import { referencePrograms, sendsSerial, type Program } from './fields/fields';
import { activationEntries, useReferenceMarks } from './fields/marks';
import { ProfileDialog } from './profiles';
import type { WorkScreenProps } from './props';
import { RecentContacts, recentStarts, useRecentRows } from './RecentContacts';
import { stationBearing } from '../../geo/locator';
import { rigState } from './equipment';
import {
  callMark,
  datedAhead,
  defaultReport,
  formatMhz,
  keepPropagation,
  newEntry,
  parseMhz,
  readinessHint,
  sameJson,
  type Entry,
} from './workLogic';
import { spotProgram, spotSources, type Spot } from './spots/spotLogic';
import { SpotsPanel, type RadioMode } from './spots/SpotsPanel';
import { SpotsScreen } from './spots/SpotsScreen';
import { useContextFill } from './useContextFill';
import { useAutoApply, useStationBelt } from './useStationBelt';
import { useEntryState, useWorkEntry, type EntryState } from './useWorkEntry';
import { useProfileState, useWorkProfiles } from './useWorkProfiles';
import { SelfSpotDialog } from './SelfSpotDialog';
import { useRotorAndSelfSpot } from './useRotorAndSelfSpot';
import { WorkBelt } from './WorkBelt';
import './work.css';

export type { WorkScreenProps } from './props';
export { APPLY_WAIT_MS } from './useStationBelt';

export function WorkScreen(props: WorkScreenProps) {
  const s = useEntryState(props);
  const vocabulary = useVocabulary();
  const { entry, pending, submitting, clearArmed, setClearArmed } = s;
  // The shell is busy with this screen's own submissions while they are under
  // way; the entry stays open to the keys meanwhile.
  const othersBusy = props.busy && !submitting;
  const callRef = useRef<HTMLInputElement>(null);
  const referencesRef = useRef<HTMLDivElement>(null);
  const areaRef = useRef<HTMLElement>(null);
  const lastInput = useRef(0);
  const quiet = useQuietRun();

  const operating = props.operating;
  const stationCall = operating?.station_callsign ?? '';
  const belt = useStationBelt(operating, quiet, areaRef, s.setError);
  const profiles = useProfileState();
  const mode = belt.belt.mode;
  const band = belt.belt.band;

  const { callWanted, callAsked, focusCall } = useCallFocus();
  const ready = !!stationCall && !!band.trim() && !!mode.trim();
  const hint = readinessHint(operating, belt.belt, vocabulary.bands);
  // While the stored contact shown in the line is checked again, the line
  // stays locked on it.
  const locked = othersBusy || s.unsettled || (s.submitting && s.showsPending.current) || !stationCall || !!props.revoked;

  const work = useWorkEntry(props, s, {
    mode,
    dialogOpen: profiles.dialog !== null,
    ready,
    beltRef: belt.beltRef,
    applyStation: belt.applyStation,
    focusCall,
    callRef,
    areaRef,
  });
  const { changed, clearEntry } = work;
  useAutoApply(belt.belt, belt.differs, { busy: props.busy, stationCall, pending }, belt.applyStation, quiet, s.setError);

  // Context of the call being typed, and filling the entry's empty fields.
  const callTyped = useRef(0);
  const context = useContactContext(entry.call, s.saved, props.lookups ?? [], props.visible, band, mode, operating?.contest_id ?? '', callTyped);
  const fill = useContextFill(context, entry, s.setEntryState, s.unsettled ? pending : null, s.fillMemory);

  const onEntryChange = useEntryChange(s, fill, callTyped);

  const { chooseProfile } = useWorkProfiles(props, profiles, {
    entryRef: s.entryRef,
    beltRef: belt.beltRef,
    referencesRef,
    applyStation: belt.applyStation,
    forgetEchoes: belt.forgetEchoes,
    focusCall,
    setError: s.setError,
  });

  useEntryFocus(props.visible && !locked, callAsked, { callWanted, callRef, areaRef, lastInput });

  // A locked line (on the stored contact, say) has nothing Escape may clear.
  const onKeyDown = escapeKey(profiles, locked, { clearArmed, setClearArmed, changed, clearEntry });

  const programs = props.programs ?? [];
  const ownReferences = useMemo(() => (operating?.references ?? []).filter((r) => r.side === 'local'), [operating?.references]);
  const marks = useEntryMarks(props.visible, entry, ownReferences, { band, mode }, props.version, callTyped);

  const activation = useMemo(() => activationEntries(ownReferences, marks), [ownReferences, marks]);

  const recent = useRecentRows(props.visible, props.version);
  const history = context.history;
  const mark = history?.data ? callMark(history.data, band) : null;
  const bearing = useMemo(
    () => stationBearing(operating?.my_gridsquare ?? '', entry.gridsquare, history?.data?.place ?? null),
    [operating?.my_gridsquare, entry.gridsquare, history?.data?.place],
  );

  // Spots: the reference programs of this station's programs name what is
  // shown, and a taken spot goes into the entry and, by the radio link,
  // to the radio or the belt.
  const spotPrograms = useMemo(() => referencePrograms(props.programs ?? [], [], 'remote', stationCall), [props.programs, stationCall]);
  const rig = rigState(props.rig);
  const radioMode: RadioMode = rig.canTune ? 'tune' : rig.inUse ? 'read' : 'none';
  const radioHz = props.rig?.status?.connected ? (props.rig.status.frequency_hz ?? null) : parseMhz(belt.belt.frequency);
  const takeSpot = useSpotTaking({ s, mode, belt, modes: vocabulary.modes, spotPrograms, radioMode, focusCall });
  const spotSourcesOn = spotSources(spotPrograms).length > 0;
  const spotView = { programs: spotPrograms, version: props.version, entryCall: entry.call };

  const outside = useRotorAndSelfSpot({
    visible: props.visible,
    operating,
    presets: props.presets,
    rotor: props.rotor,
    belt: belt.belt,
    bearing: bearing?.bearing ?? null,
    busy: props.busy,
    quiet,
    setError: s.setError,
  });

  const beltNode = (
    <WorkBelt
      props={props}
      belt={belt}
      vocabulary={vocabulary}
      activation={activation}
      profiles={profiles}
      chooseProfile={chooseProfile}
      outside={outside}
    />
  );

  return (
    <>
      {belt.beltHost && createPortal(beltNode, belt.beltHost)}
      <WorkDialogs props={props} profiles={profiles} outside={outside} focusCall={focusCall} />
      {props.visible && (
        <section className="work-screen" aria-label={translate('Dodawanie łączności')} ref={areaRef} onKeyDown={onKeyDown}>
          <WorkArea
            props={props}
            s={s}
            work={work}
            context={context}
            fill={fill}
            marks={marks}
            recent={recent}
            line={{ onChange: onEntryChange, locked, callRef, referencesRef, onInputFocus: (i: number) => (lastInput.current = i) }}
            station={{ band, mode, programs, stationCall, ownReferences: ownReferences.length > 0, mark, bearing, ready, hint }}
            spots={{ on: spotSourcesOn, view: spotView, take: takeSpot, radioHz, radioMode }}
          />
          {s.error && (
            <PageMessage tone="error" className="work-error" onClose={() => s.setError('')}>
              <span>{s.error}</span>
            </PageMessage>
          )}
        </section>
      )}
      {props.spots && (
        <SpotsScreen
          {...spotView}
          radioBand={band}
          onPick={(spot, confirmed) => {
            const taken = takeSpot(spot, confirmed);
            if (taken) props.onSpotTaken?.();
            return taken;
          }}
        />
      )}
    </>
  );
}

// An input of the entry line: what it says of the call, the fill, the
// confirmation, the fault and the armed clear.
function useEntryChange(s: EntryState, fill: ReturnType<typeof useContextFill>, callTyped: RefObject<number>) {
  return (next: Entry, field?: string) => {
    if (field === 'call') callTyped.current = performance.now();
    fill.typedByHand(field);
    if (field === 'call' || field === 'rst_sent' || field === 'rst_rcvd' || field === 'comment') s.setSaved('');
    if ((s.fault === 'call' && field === 'call') || (s.fault === 'locator' && field === 'GRIDSQUARE')) s.setFault(null);
    // Only what the operator changes takes the armed clear back.
    if (!sameJson(next, s.entryRef.current)) s.setClearArmed(false);
    s.setEntryState(next);
  };
}

// The marks of the references typed into the entry, for its call on this band and mode.
function useEntryMarks(
  visible: boolean,
  entry: Entry,
  ownReferences: Parameters<typeof useReferenceMarks>[2],
  on: { band: string; mode: string },
  version: number,
  callTyped: RefObject<number>,
) {
  return useReferenceMarks(
    visible,
    entry.remote_references ?? [],
    ownReferences,
    {
      call: entry.call.trim().toUpperCase(),
      band: on.band,
      mode: on.mode,
      gridsquare: entry.gridsquare,
      dxcc: entry.fields.DXCC ?? '',
      cqz: entry.fields.CQZ ?? '',
      state: entry.fields.STATE ?? '',
      fields: entry.fields,
    },
    version,
    callTyped,
  );
}

// Escape takes back the question of a profile switch, else in the entry
// line arms the clear, takes the armed clear back or clears an unchanged entry.
function escapeKey(
  profiles: ReturnType<typeof useProfileState>,
  locked: boolean,
  entry: { clearArmed: boolean; setClearArmed: (armed: boolean) => void; changed: boolean; clearEntry: () => void },
) {
  return (e: ReactKeyboardEvent) => {
    if (e.key !== 'Escape' || e.defaultPrevented) return;
    if (profiles.switchTo) {
      profiles.setSwitchTo(null);
    } else if (!locked && (e.target as HTMLElement).closest('form.entry-line')) {
      if (entry.clearArmed) entry.setClearArmed(false);
      else if (entry.changed) entry.setClearArmed(true);
      else entry.clearEntry();
    } else return;
    e.preventDefault();
    e.stopPropagation();
  };
}

// The Call field is asked for by a save, a clear, a taken spot or a closed
// dialog; the request waits until the entry is unlocked, since a disabled
// input cannot take the focus and the unlock comes a render or more later.
function useCallFocus() {
  const callWanted = useRef(false);
  const [callAsked, setCallAsked] = useState(0);
  const focusCall = useCallback(() => {
    callWanted.current = true;
    setCallAsked((n) => n + 1);
  }, []);
  return { callWanted, callAsked, focusCall };
}

// Focus goes to the entry line when the screen is shown, and again when
// the entry unlocks (a disabled input cannot hold it): to the Call field
// when it was asked for, else to the input that had it last.
function useEntryFocus(
  open: boolean,
  asked: number,
  refs: {
    callWanted: RefObject<boolean>;
    callRef: RefObject<HTMLInputElement | null>;
    areaRef: RefObject<HTMLElement | null>;
    lastInput: RefObject<number>;
  },
) {
  const { callWanted, callRef, areaRef, lastInput } = refs;
  useEffect(() => {
    if (!open) return;
    const frame = requestAnimationFrame(() => {
      if (document.querySelector('dialog[open]')) return;
      if (callWanted.current && callRef.current && !callRef.current.disabled) {
        callWanted.current = false;
        callRef.current.focus();
        return;
      }
      const active = document.activeElement;
      if (active && (areaRef.current?.contains(active) || document.querySelector('.station-belt')?.contains(active))) return;
      const inputs = areaRef.current?.querySelectorAll<HTMLInputElement>('form.entry-line input');
      (inputs?.[lastInput.current] ?? callRef.current)?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [open, asked, callWanted, callRef, areaRef, lastInput]);
}

// A taken spot goes into the entry and, by the radio link, to the radio or
// the belt; false when the entry holds another call's notes not confirmed away.
function useSpotTaking(p: {
  s: EntryState;
  mode: string;
  belt: ReturnType<typeof useStationBelt>;
  modes: readonly string[];
  spotPrograms: ReturnType<typeof referencePrograms>;
  radioMode: RadioMode;
  focusCall: () => void;
}) {
  const { s, mode, belt, spotPrograms, radioMode, focusCall } = p;
  const { setSaved, setClearArmed } = s;
  return (spot: Spot, confirmed: boolean): boolean => {
    const current = s.entryRef.current;
    const typed = current.call.trim().toUpperCase();
    const usual = defaultReport(mode);
    const noted = current.comment.trim() !== '' || [current.rst_sent, current.rst_rcvd].some((r) => r !== '' && r !== usual);
    if (typed !== '' && typed !== spot.call && noted && !confirmed) return false;
    let spotMode = spot.mode === 'USB' || spot.mode === 'LSB' ? 'SSB' : spot.mode;
    if (radioMode === 'none' && !p.modes.includes(spotMode)) spotMode = mode;
    const entryMode = radioMode === 'none' ? spotMode || mode : mode;
    const remote_references = spot.references.map((r) => ({
      program: spotProgram(r, spotPrograms) ?? r.program,
      code: r.code,
      side: 'remote' as const,
    }));
    const base = typed === spot.call ? current : keepPropagation(newEntry(entryMode), current);
    s.setEntryState({ ...base, call: spot.call, remote_references });
    setSaved('');
    setClearArmed(false);
    if (radioMode === 'tune') belt.tune({ frequency_hz: spot.frequency_hz, ...(spot.mode ? { mode: spot.mode } : {}) });
    else if (radioMode === 'none') belt.setBelt({ ...belt.belt, frequency: formatMhz(spot.frequency_hz), band: spot.band, mode: spotMode || mode });
    focusCall();
    return true;
  };
}

function WorkDialogs(p: {
  props: WorkScreenProps;
  profiles: ReturnType<typeof useProfileState>;
  outside: ReturnType<typeof useRotorAndSelfSpot>;
  focusCall: () => void;
}) {
  const { props, profiles, outside, focusCall } = p;
  const operating = props.operating;
  return (
    <>
      {profiles.dialog && (
        <ProfileDialog
          id={profiles.dialog.id}
          presets={props.presets}
          operating={operating}
          activity={props.activity}
          places={props.places}
          device={props.device}
          deviceNames={props.deviceNames}
          listener={props.listener}
          busy={props.busy}
          onClose={() => {
            profiles.setDialog(null);
            focusCall();
          }}
        />
      )}
      {outside.spotStart && <SelfSpotDialog start={outside.spotStart} onClose={outside.closeSpot} />}
    </>
  );
}

// The entry line, the context of its call, the spots and the newest rows.
function WorkArea(p: {
  props: WorkScreenProps;
  s: EntryState;
  work: ReturnType<typeof useWorkEntry>;
  context: ReturnType<typeof useContactContext>;
  fill: ReturnType<typeof useContextFill>;
  marks: ReturnType<typeof useReferenceMarks>;
  recent: ReturnType<typeof useRecentRows>;
  line: Omit<ComponentProps<typeof EntryLine>['line'], 'entry'>;
  station: {
    band: string;
    mode: string;
    programs: readonly Program[];
    stationCall: string;
    ownReferences: boolean;
    mark: ComponentProps<typeof ContactPanel>['mark'];
    bearing: ComponentProps<typeof EntryLine>['call']['bearing'];
    ready: boolean;
    hint: string;
  };
  spots: {
    on: boolean;
    view: { programs: ReturnType<typeof referencePrograms>; version: number; entryCall: string };
    take: (spot: Spot, confirmed: boolean) => boolean;
    radioHz: number | null;
    radioMode: RadioMode;
  };
}) {
  const { props, s, work, context, fill, marks, recent, line } = p;
  const { band, mode, programs, stationCall, mark, bearing, ready, hint } = p.station;
  const { entry, time, submitting, clearArmed, setClearArmed } = s;
  const { changed, submit, clearEntry } = work;
  const othersBusy = props.busy && !submitting;
  const operating = props.operating;
  const history = context.history;
  const locked = line.locked;
  const { on: spotSourcesOn, view: spotView, take: takeSpot, radioHz, radioMode } = p.spots;
  const facts = {
    contest: !!operating?.contest_id,
    serial: operating?.serial ?? 0,
    sendsSerial: sendsSerial(programs, operating?.contest_id ?? ''),
    activation: p.station.ownReferences,
    starts: recentStarts(recent.rows),
  };
  return (
    <div className={spotSourcesOn ? 'work-grid with-spots' : 'work-grid'}>
      <EntryLine
        line={{ entry, ...line }}
        call={{ mark, bearing, ownLocator: operating?.my_gridsquare ?? '', marks: marks.marks }}
        station={{
          listener: props.listener,
          band,
          mode,
          contest: operating?.contest_id ?? '',
          programs,
          stationCall,
          ownReferences: p.station.ownReferences,
          serial: operating?.serial ?? 0,
          ownLocatorSent: operating?.my_gridsquare ?? '',
          stationZones: props.stationZones ?? null,
        }}
        time={{ value: time, error: s.timeError, onType: work.onTimeType, onLive: work.onTimeLive }}
        controls={{
          saved: s.saved,
          changed,
          clearArmed,
          onClear: () => (clearArmed ? clearEntry() : setClearArmed(true)),
          ready: ready && !othersBusy,
          busy: othersBusy,
          sending: submitting,
          revoked: !!props.revoked,
          hint,
          details: s.details,
          onDetails: s.setDetails,
          onSubmit: () => void submit(),
          unsettled: s.unsettled,
          draftError: s.draftError,
          fault: s.fault,
          ahead: s.ahead,
          datedAhead: datedAhead(entry.start_utc),
          onConfirmAhead: work.confirmAhead,
          held: s.held.map((e) => e.call.trim().toUpperCase() || '—'),
        }}
      />
      <ContactPanel
        call={context.call}
        history={history}
        online={context.online}
        candidates={context.values}
        entry={s.entry}
        band={band}
        mark={mark}
        disabled={locked}
        contest={operating?.contest_id ?? ''}
        onUse={fill.takeCandidate}
        marks={marks}
        references={s.entry.remote_references ?? []}
        facts={facts}
        onOpen={props.onOpen}
        onShow={props.onShow}
        onProgram={props.onProgram}
        myGrid={operating?.my_gridsquare ?? ''}
      />
      <SpotsPanel {...spotView} onPick={takeSpot} radioBand={band} radio={{ band, hz: radioHz }} radioMode={radioMode} />
      <RecentContacts recent={recent} listener={props.listener} onOpenLog={props.onOpenLog} onOpen={props.onOpen} />
    </div>
  );
}

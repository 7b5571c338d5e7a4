// The screen `praca`: the entry line, the station controls it places into
// the header strip, the context of the call being typed and the newest rows.
// The entry lives in useWorkEntry, the belt in useStationBelt, the profile
// switching in useWorkProfiles and the filling from the context in
// useContextFill; this file puts them together and gives them, by concern
// (screenState), to the pieces in WorkArea and WorkBelt.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type RefObject } from 'react';
import { createPortal } from 'react-dom';

import { PageMessage } from '../../components/PageMessage';
import { useQuietRun } from '../../hooks/shell';
import { translate } from '../../i18n';
import { useVocabulary } from '../shared/vocabulary';
import { useContactContext } from './context';
import { referencePrograms } from './fields/fields';
import { activationEntries, useReferenceMarks } from './fields/marks';
import type { WorkScreenProps } from './props';
import { useSentNote } from '../../hooks/useSentNote';
import { useRecentRows } from './RecentContacts';
import { stationBearing } from '../../geo/locator';
import { rigState } from './equipment';
import {
  callMark,
  defaultReport,
  formatMhz,
  keepPropagation,
  frequencyRefused,
  newEntry,
  parseMhz,
  readinessHint,
  sameJson,
  type Entry,
} from './workLogic';
import { spotProgram, spotSources, type Spot } from './spots/spotLogic';
import type { RadioMode } from './spots/SpotsPanel';
import { SpotsScreen } from './spots/SpotsScreen';
import { useContextFill } from './useContextFill';
import { inTypedOrder } from './entered';
import { useAutoApply, useStationBelt } from './useStationBelt';
import { useEntryState, type EntryState } from './entryState';
import { useWorkEntry } from './useWorkEntry';
import { useProfileState, useWorkProfiles } from './useWorkProfiles';
import { useRotorAndSelfSpot } from './useRotorAndSelfSpot';
import { WorkArea } from './WorkArea';
import { WorkBelt, WorkDialogs } from './WorkBelt';
import { WorkBeltProvider, WorkEntryProvider, WorkScreenProvider } from './screenState';
import './work.css';

export type { WorkScreenProps } from './props';

// The screen's failure, and beside it what was sent and not yet confirmed.
function WorkMessages(props: { error: string; setError: (text: string) => void; sent: ReturnType<typeof useSentNote> }) {
  const { error, setError, sent } = props;
  return (
    <>
      {error && (
        <PageMessage tone="error" className="work-error" onClose={() => setError('')}>
          <span>{error}</span>
        </PageMessage>
      )}
      {sent.note && (
        <PageMessage tone="notice" className="work-sent" onClose={() => sent.setNote('')}>
          <span>{sent.note}</span>
        </PageMessage>
      )}
    </>
  );
}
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
  const sent = useSentNote();
  const belt = useStationBelt(operating, quiet, areaRef, s.perform, sent.told);
  const profiles = useProfileState();
  const mode = belt.belt.mode;
  const band = belt.belt.band;

  const { callWanted, callAsked, focusCall } = useCallFocus(callRef);
  // A copy that cannot write (its keys are not in the keyring) saves nothing:
  // the line is locked, so that keys typed on are not gathered into one call.
  const writeBlocked = props.writeBlocked ?? '';
  const why = saveRefusal(writeBlocked, belt.belt.frequency);
  const ready = !!stationCall && !!band.trim() && !!mode.trim() && !why;
  const hint = writeBlocked || readinessHint(operating, belt.belt, vocabulary.bands);
  // An unacknowledged contact waits beside the line, never in it: the line
  // stays the operator's.
  const locked = othersBusy || !stationCall || !!props.revoked || !!writeBlocked;

  const work = useWorkEntry(props, s, {
    mode,
    dialogOpen: profiles.dialog !== null,
    ready,
    holdable: !!stationCall && !writeBlocked && !props.revoked,
    beltRef: belt.beltRef,
    applyStation: belt.applyStation,
    focusCall,
    callRef,
  });
  const { changed, clearEntry } = work;
  useAutoApply(belt.belt, belt.differs, { busy: props.busy, stationCall, pending }, belt.applyStation, quiet, s.perform);

  // Context of the call being typed, and filling the entry's empty fields.
  const callTyped = useRef(0);
  const context = useContactContext(entry.call, s.saved, props.lookups ?? [], props.visible, band, mode, operating?.contest_id ?? '', callTyped);
  const fill = useContextFill(context, entry, s.setEntryState, s.fillMemory);

  const onEntryChange = useEntryChange(s, fill, callTyped, callWanted);

  const { chooseProfile } = useWorkProfiles(props, profiles, {
    entryRef: s.entryRef,
    beltRef: belt.beltRef,
    referencesRef,
    applyStation: belt.applyStation,
    forgetEchoes: belt.forgetEchoes,
    focusCall,
    perform: s.perform,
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
    perform: s.perform,
    onSent: sent.told,
  });

  const beltState = { belt, vocabulary, activation, profiles, chooseProfile, outside };
  const entryState = {
    s,
    work,
    context,
    fill,
    marks,
    recent,
    line: { onChange: onEntryChange, locked, callRef, referencesRef, onInputFocus: (i: number) => (lastInput.current = i) },
    station: { band, mode, programs, stationCall, ownReferences: ownReferences.length > 0, mark, bearing, ready, hint, why },
    spots: { on: spotSourcesOn, view: spotView, take: takeSpot, radioHz, radioMode },
    focusCall,
  };

  return (
    <WorkScreenProvider value={props}>
      <WorkBeltProvider value={beltState}>
        <WorkEntryProvider value={entryState}>
          {belt.beltHost && createPortal(<WorkBelt />, belt.beltHost)}
          <WorkDialogs />
          {props.visible && (
            <section className="work-screen" aria-label={translate('Dodawanie łączności')} ref={areaRef} onKeyDown={onKeyDown}>
              <WorkArea />
              <WorkMessages error={s.error} setError={s.setError} sent={sent} />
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
        </WorkEntryProvider>
      </WorkBeltProvider>
    </WorkScreenProvider>
  );
}

// An input of the entry line: what it says of the call, the fill, the
// confirmation, the fault and the armed clear.
function useEntryChange(s: EntryState, fill: ReturnType<typeof useContextFill>, callTyped: RefObject<number>, callWanted: RefObject<boolean>) {
  return (next: Entry, field?: string) => {
    // The operator has begun the next contact where they are: a focus asked
    // for before is not taken from under their hand.
    callWanted.current = false;
    if (field === 'call') callTyped.current = performance.now();
    fill.typedByHand(field);
    if (field === 'call' || field === 'rst_sent' || field === 'rst_rcvd' || field === 'comment') s.setSaved('');
    if (s.fault === 'call' && field === 'call') s.setFault(null);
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
// dialog. It takes the focus at once when it can; else the request waits
// until the entry is unlocked, since a disabled input cannot take the focus
// and the unlock comes a render or more later. A request that waits is
// dropped once the operator types in the line: a frame that comes late
// under load would pull the focus from the report being typed to the call.
function useCallFocus(callRef: RefObject<HTMLInputElement | null>) {
  const callWanted = useRef(false);
  const [callAsked, setCallAsked] = useState(0);
  const focusCall = useCallback(() => {
    const input = callRef.current;
    if (input && !input.disabled && input.isConnected && !document.querySelector('dialog[open]')) {
      callWanted.current = false;
      input.focus();
      return;
    }
    callWanted.current = true;
    setCallAsked((n) => n + 1);
  }, [callRef]);
  return { callWanted, callAsked, focusCall };
}

// Why the line cannot be saved though the station is set, for the save
// button itself: this copy cannot write, or the belt's frequency cannot be read.
function saveRefusal(writeBlocked: string, frequency: string): string {
  if (writeBlocked) return translate('Zapis wyłączony');
  if (frequencyRefused(frequency)) return translate('Popraw częstotliwość');
  return '';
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
    const another = typed !== spot.call;
    const base = another ? keepPropagation(newEntry(entryMode), current) : current;
    // A contact taken back into the line is not dropped for another
    // station's spot: it waits again, whole.
    const origin = s.originRef.current;
    if (another && origin) {
      if (origin.at) {
        s.queueRef.current = inTypedOrder(s.queueRef.current, { ...origin, entry: current });
        s.queueChanged();
      }
      s.originRef.current = null;
      s.setOrigin(null);
    }
    s.setEntryState({ ...base, call: spot.call, remote_references });
    setSaved('');
    setClearArmed(false);
    if (radioMode === 'tune') belt.tune({ frequency_hz: spot.frequency_hz, ...(spot.mode ? { mode: spot.mode } : {}) });
    else if (radioMode === 'none') belt.setBelt({ ...belt.belt, frequency: formatMhz(spot.frequency_hz), band: spot.band, mode: spotMode || mode });
    focusCall();
    return true;
  };
}

// The screen `praca`: the entry line, the station controls it places into
// the header strip, the context of the call being typed and the newest rows.
// It owns the entry being typed (kept as a draft) and the entry being
// submitted, which is stored under its id before it is sent, so that a
// submission whose answer was lost is sent again as the same contact.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { createPortal } from 'react-dom';

import { errorText, RequestError } from '../../bridge';
import type { PresetView } from '../../bridge/snapshot';
import {
  activatePresetRequest,
  logEntryRequest,
  setOperatingRequest,
  type Submission,
} from '../../bridge/work';
import type { Run } from '../../components/AppShell';
import { PageMessage } from '../../components/PageMessage';
import { matchesShortcut, SHORTCUTS } from '../../components/shortcuts';
import { stationBearing } from '../../geo/locator';
import { translate } from '../../i18n';
import { readDraft, readPendingEntry } from '../shared/storedRecords';
import { useVocabulary } from '../shared/vocabulary';
import { ContactPanel } from './ContactPanel';
import { CONTEXT_FIELDS, entryValue, fillValue, useContactContext, withEntryValue, type ContextField, type LookupAccount } from './context';
import { entityName } from '../shared/countries';
import { EntryLine } from './EntryLine';
import { sendsSerial, type Program } from './fields/fields';
import { activationEntries, useReferenceMarks } from './fields/marks';
import { resolveBelt, type RigView } from './equipment';
import { ProfileDialog, ProfileMenu, SwitchConfirm } from './profiles';
import { RecentContacts, recentStarts, useRecentRows } from './RecentContacts';
import {
  beltFromOperating,
  callMark,
  entryChanged,
  equipmentKey,
  freshEntry,
  newEntry,
  operatingFromBelt,
  parseMhz,
  parseTypedTime,
  randomId,
  readinessHint,
  reportsForMode,
  type Belt,
  type Entry,
  type Operating,
  type TypedTime,
} from './rules';
import { StationBelt, type TuneRequest } from './StationBelt';
import { removeDraft, removePending, storeDraft, storePending } from './storage';
import './work.css';

export const APPLY_WAIT_MS = 400;
const CLEAR_ARMED_MS = 4000;

export interface WorkScreenProps {
  visible: boolean;
  collection: string;
  device: string;
  operating: Operating | undefined;
  presets: PresetView[];
  places: Record<string, string>;
  activity: { id: string; name: string } | null;
  deviceNames: Record<string, string>;
  rig?: RigView;
  listener: boolean;
  programs?: readonly Program[];
  stationZones?: { cq: number; itu: number } | null;
  lookup?: LookupAccount | null;
  busy: boolean;
  run: Run;
  quiet: Run;
  version: number;
  onDirty: (dirty: boolean) => void;
  onLogged?: (call: string) => void;
  onOpenLog?: () => void;
  onOpen?: (id: string, call: string, search: string) => void;
  onShow?: (ids: string[], label: string, call: string) => void;
}

interface Start {
  entry: Entry;
  time: TypedTime | null;
  details: boolean;
  pending: Submission | null;
}

function startState(props: WorkScreenProps): Start {
  const pending = readPendingEntry(props.collection, props.device) as Submission | null;
  if (pending) return { entry: pending.entry, time: null, details: false, pending };
  const draft = readDraft(props.collection, props.device);
  if (draft) {
    const time = draft.time && typeof draft.time === 'object' ? (draft.time as TypedTime) : null;
    return { entry: { ...newEntry(props.operating?.mode ?? ''), ...(draft.entry as Partial<Entry>) }, time, details: draft.details === true, pending: null };
  }
  return { entry: newEntry(props.operating?.mode ?? ''), time: null, details: false, pending: null };
}

const operatingKey = (o: Operating | undefined) =>
  JSON.stringify([
    o?.band,
    o?.mode,
    o?.frequency_hz,
    o?.tx_pwr,
    o?.my_rig,
    o?.my_antenna,
    o?.antenna_manual,
    o?.antenna_custom,
    o?.rig_custom,
    o?.equipment,
  ]);
const ECHOES_KEPT = 16;

export function WorkScreen(props: WorkScreenProps) {
  const [start] = useState(() => startState(props));
  const [entry, setEntryState] = useState<Entry>(start.entry);
  const [time, setTime] = useState<TypedTime | null>(start.time);
  const [details, setDetails] = useState(start.details);
  const [pending, setPending] = useState<Submission | null>(start.pending);
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState('');
  const [saved, setSaved] = useState('');
  const [clearArmed, setClearArmed] = useState(false);
  const [draftError, setDraftError] = useState('');
  const [belt, setBelt] = useState<Belt>(() => beltFromOperating(props.operating));
  const vocabulary = useVocabulary();
  const [menuOpen, setMenuOpen] = useState(false);
  const [dialog, setDialog] = useState<{ id: string | null } | null>(null);
  const [switchTo, setSwitchTo] = useState<PresetView | null>(null);
  const [beltHost, setBeltHost] = useState<HTMLElement | null>(null);

  const inFlight = useRef(false);
  const callRef = useRef<HTMLInputElement>(null);
  const referencesRef = useRef<HTMLDivElement>(null);
  const areaRef = useRef<HTMLElement>(null);
  const lastInput = useRef(0);
  const entryRef = useRef(entry);
  entryRef.current = entry;
  const beltRef = useRef(belt);
  beltRef.current = belt;
  const operatingRef = useRef(props.operating);
  operatingRef.current = props.operating;
  // Equipment keys of the settings this screen sent: their echo in the
  // snapshot must not undo what the operator typed meanwhile.
  const stationEchoes = useRef<string[]>([]);

  const operating = props.operating;
  const stationCall = operating?.station_callsign ?? '';
  const mode = belt.mode;


  useEffect(() => {
    setBeltHost(document.getElementById('station-belt'));
  }, []);

  // The belt follows the operating settings. It keeps its equipment when
  // the settings are the echo of its own or the operator is typing
  // equipment, and a typed frequency that reads as the new one stays.
  const opKey = operatingKey(operating);
  const seenKey = useRef(opKey);
  useEffect(() => {
    if (seenKey.current === opKey) return;
    seenKey.current = opKey;
    const current = operatingRef.current;
    let next = beltFromOperating(current);
    const echo = current ? stationEchoes.current.indexOf(equipmentKey(current)) : -1;
    if (echo >= 0) stationEchoes.current.splice(echo, 1);
    const typing = (document.activeElement as HTMLElement | null)?.closest?.('[data-equipment-edit]');
    const inScreen = typing && (areaRef.current?.contains(typing) || document.querySelector('.station-belt')?.contains(typing));
    if (echo >= 0 || inScreen) {
      const { rig, rigCustom, power, antenna, antennaManual, antennaCustom } = beltRef.current;
      next = resolveBelt(current, { ...next, rig, rigCustom, power, antenna, antennaManual, antennaCustom });
    }
    // Settings read before the operator's latest frequency was sent do not
    // take the field from under the typing hand; the band goes with it.
    const typed = beltRef.current.frequency;
    const typingFrequency = !!(document.activeElement as HTMLElement | null)?.closest?.('.belt-frequency');
    if (typed.trim() && typingFrequency) next = { ...next, frequency: typed, band: beltRef.current.band };
    else if (typed.trim() && parseMhz(typed) === (current?.frequency_hz ?? null)) next.frequency = typed;
    setBelt(next);
  }, [opKey]);

  // Reports still at the old mode's default follow a new mode.
  const lastMode = useRef(mode);
  useEffect(() => {
    if (lastMode.current === mode) return;
    const old = lastMode.current;
    lastMode.current = mode;
    if (!pending) setEntryState((e) => reportsForMode(e, old, mode));
  }, [mode, pending]);

  const changed = entryChanged(entry, mode);
  useEffect(() => props.onDirty(changed || pending !== null || dialog !== null), [changed, pending, dialog, props]);

  // Draft keeping.
  useEffect(() => {
    if (pending) return;
    if (changed || time) {
      if (storeDraft(props.collection, props.device, { entry, time, details })) setDraftError('');
      else setDraftError(translate('Nie udało się zachować szkicu. Pozostaw okno otwarte do zapisania QSO.'));
    } else removeDraft(props.collection, props.device);
  }, [entry, time, details, pending, changed, props.collection, props.device]);

  useEffect(() => {
    if (!clearArmed) return;
    const timer = setTimeout(() => setClearArmed(false), CLEAR_ARMED_MS);
    return () => clearTimeout(timer);
  }, [clearArmed]);

  const focusCall = useCallback(() => requestAnimationFrame(() => callRef.current?.focus()), []);

  // The belt against the operating settings: sends set_operating when they
  // differ and gives the operating settings to expect.
  const applyStation = useCallback(async (send: Run): Promise<Operating> => {
    const current = operatingRef.current;
    if (!current) throw new Error(translate('Dodaj profil pracy, żeby zacząć logować.'));
    const next = operatingFromBelt(current, beltRef.current);
    if (!next) return current;
    const key = equipmentKey(next);
    stationEchoes.current.push(key);
    try {
      await send(setOperatingRequest(next), false);
    } catch (e) {
      const at = stationEchoes.current.lastIndexOf(key);
      if (at >= 0) stationEchoes.current.splice(at, 1);
      throw e;
    }
    stationEchoes.current.splice(0, Math.max(0, stationEchoes.current.length - ECHOES_KEPT));
    return next;
  }, []);

  // The radio's refusal shows here; the belt stays as it is.
  const tune = useCallback(
    (request: TuneRequest) => {
      setError('');
      props.quiet({ command: 'rig_tune', ...request }, false).catch((e) => setError(errorText(e)));
    },
    [props.quiet],
  );

  // Automatic apply after a pause in belt changes.
  const beltDiffers = (() => {
    if (!operating) return false;
    try {
      return operatingFromBelt(operating, belt) !== null;
    } catch {
      return false;
    }
  })();
  useEffect(() => {
    if (!beltDiffers || props.busy || !stationCall || pending) return;
    const timer = setTimeout(() => {
      setError('');
      applyStation(props.quiet).catch((e) => setError(errorText(e)));
    }, APPLY_WAIT_MS);
    return () => clearTimeout(timer);
  }, [belt, beltDiffers, props.busy, stationCall, pending, applyStation, props.quiet]);

  const ready = !!stationCall && !!belt.band.trim() && !!belt.mode.trim();
  const hint = readinessHint(operating, belt, vocabulary.bands);
  const locked = props.busy || pending !== null || submitting || !stationCall;

  const submit = useCallback(async () => {
    if (inFlight.current) return;
    if (!pending && !ready) return;
    inFlight.current = true;
    setSubmitting(true);
    setError('');
    setSaved('');
    let record = pending;
    try {
      if (!record) {
        const expected = await applyStation(props.run);
        record = { id: randomId(), entry: entryRef.current, expected_operating: expected };
        storePending(props.collection, props.device, record);
        setPending(record);
      }
    } catch (e) {
      setError(errorText(e));
      inFlight.current = false;
      setSubmitting(false);
      return;
    }
    try {
      await props.run(logEntryRequest(record), false);
      removeDraft(props.collection, props.device);
      removePending(props.collection, props.device);
      setPending(null);
      const call = record.entry.call.trim().toUpperCase();
      setEntryState(freshEntry(record.entry, beltRef.current.mode, time !== null));
      setClearArmed(false);
      setSaved(`✓ ${translate('Zapisano')} ${call}`);
      props.onLogged?.(call);
      focusCall();
    } catch (e) {
      if (e instanceof RequestError && e.completed) {
        removePending(props.collection, props.device);
        setPending(null);
      }
      setError(errorText(e));
    } finally {
      inFlight.current = false;
      setSubmitting(false);
    }
  }, [pending, ready, applyStation, props, time, focusCall]);

  const clearEntry = useCallback(() => {
    setEntryState((e) => freshEntry(e, beltRef.current.mode, time !== null));
    setClearArmed(false);
    setError('');
    setSaved('');
    focusCall();
  }, [time, focusCall]);

  // Context of the call being typed, and filling the entry's empty fields.
  const context = useContactContext(entry.call, saved, props.lookup ?? null, props.visible, belt.band, belt.mode, operating?.contest_id ?? '');
  const filled = useRef<Partial<Record<ContextField, string>>>({});
  const handSet = useRef<Set<string>>(new Set());
  const contextCall = useRef(context.call);
  useEffect(() => {
    if (contextCall.current === context.call) return;
    contextCall.current = context.call;
    const memory = filled.current;
    const hand = handSet.current;
    filled.current = {};
    handSet.current = new Set();
    if (pending) return;
    setEntryState((e) => {
      let next = e;
      for (const [field, value] of Object.entries(memory) as [ContextField, string][]) {
        if (!hand.has(field) && entryValue(next, field) === value) next = withEntryValue(next, field, '');
      }
      return next;
    });
  }, [context.call, pending]);
  useEffect(() => {
    if (pending || entry.call.trim().toUpperCase() !== context.call) return;
    let next = entry;
    for (const field of CONTEXT_FIELDS) {
      if (!context.values[field]?.length || handSet.current.has(field)) continue;
      const current = entryValue(next, field);
      if (current.trim() && current !== filled.current[field]) continue;
      const value = fillValue(context.values, field, context.call);
      if (value && value !== current) {
        next = withEntryValue(next, field, value);
        filled.current[field] = value;
      }
    }
    if (next !== entry) setEntryState(next);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [context.values, context.call, pending]);

  const takeCandidate = (field: ContextField, value: string) => {
    let next = withEntryValue(entry, field, value);
    if (field === 'DXCC') {
      next = withEntryValue(next, 'COUNTRY', entityName(value));
      handSet.current.add('COUNTRY');
    }
    handSet.current.add(field);
    setEntryState(next);
  };

  const onEntryChange = (next: Entry, field?: string) => {
    if (field && (CONTEXT_FIELDS as readonly string[]).includes(field)) handSet.current.add(field);
    if (field === 'call' || field === 'rst_sent' || field === 'rst_rcvd' || field === 'comment') setSaved('');
    setClearArmed(false);
    setEntryState(next);
  };

  const [timeError, setTimeError] = useState('');
  const onTimeType = (part: keyof TypedTime, value: string, live: TypedTime) => {
    const typed = { ...(time ?? live), [part]: value };
    setTime(typed);
    setSaved('');
    const utc = parseTypedTime(typed);
    if (utc) {
      setTimeError('');
      setEntryState((e) => ({ ...e, start_utc: utc }));
    } else setTimeError(translate('Wpisz datę jako 2026-09-11 i czas jako 14:09:58.'));
  };
  const onTimeLive = () => {
    setTime(null);
    setTimeError('');
    setEntryState((e) => ({ ...e, start_utc: null }));
  };

  // Profiles.
  const chooseProfile = useCallback(
    async (preset: PresetView, confirmed = false) => {
      if (props.busy || dialog) return;
      if (props.activity?.id === preset.id) return;
      if (!confirmed && entryChanged(entryRef.current, beltRef.current.mode)) {
        setSwitchTo(preset);
        return;
      }
      setError('');
      try {
        await applyStation(props.run);
        stationEchoes.current = [];
        await props.run(activatePresetRequest(preset.id), false);
        setSwitchTo(null);
        focusCall();
      } catch (e) {
        setError(errorText(e));
      }
    },
    [props, dialog, applyStation, focusCall],
  );

  // Shortcuts and page events that work on every screen.
  const state = useRef({ chooseProfile, presets: props.presets, busy: props.busy, dialog, visible: props.visible });
  state.current = { chooseProfile, presets: props.presets, busy: props.busy, dialog, visible: props.visible };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      if (matchesShortcut(e, SHORTCUTS.station)) {
        e.preventDefault();
        if (!state.current.busy && !state.current.dialog) setMenuOpen((o) => !o);
      } else if (matchesShortcut(e, SHORTCUTS.references) && state.current.visible) {
        const first = referencesRef.current?.querySelector('input');
        if (first) {
          e.preventDefault();
          first.focus();
        }
      }
    };
    const onChoose = (e: Event) => {
      const preset = state.current.presets.find((p) => p.id === (e as CustomEvent).detail);
      if (preset) void state.current.chooseProfile(preset);
    };
    const onEdit = (e: Event) => {
      if (state.current.busy || state.current.dialog) return;
      const id = (e as CustomEvent).detail as string | null;
      setDialog({ id: state.current.presets.some((p) => p.id === id) ? id : null });
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('korvale-choose-profile', onChoose);
    window.addEventListener('korvale-edit-profile', onEdit);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('korvale-choose-profile', onChoose);
      window.removeEventListener('korvale-edit-profile', onEdit);
    };
  }, []);

  // Focus goes to the entry line when the screen is shown, and again when
  // the entry unlocks (a disabled input cannot hold it).
  useEffect(() => {
    if (!props.visible || locked) return;
    const frame = requestAnimationFrame(() => {
      const active = document.activeElement;
      if (document.querySelector('dialog[open]')) return;
      if (active && (areaRef.current?.contains(active) || document.querySelector('.station-belt')?.contains(active))) return;
      const inputs = areaRef.current?.querySelectorAll<HTMLInputElement>('form.entry-line input');
      (inputs?.[lastInput.current] ?? callRef.current)?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [props.visible, locked]);

  const onKeyDown = (e: ReactKeyboardEvent) => {
    if (e.key !== 'Escape' || e.defaultPrevented) return;
    if (switchTo) {
      setSwitchTo(null);
    } else if (!props.busy && (e.target as HTMLElement).closest('form.entry-line')) {
      if (clearArmed) setClearArmed(false);
      else if (changed) setClearArmed(true);
      else clearEntry();
    } else return;
    e.preventDefault();
    e.stopPropagation();
  };

  const programs = props.programs ?? [];
  const ownReferences = useMemo(() => (operating?.references ?? []).filter((r) => r.side === 'local'), [operating?.references]);
  const marks = useReferenceMarks(props.visible, entry.remote_references ?? [], ownReferences, {
    call: entry.call.trim().toUpperCase(),
    band: belt.band,
    mode: belt.mode,
    gridsquare: entry.gridsquare,
    dxcc: entry.fields.DXCC ?? '',
    cqz: entry.fields.CQZ ?? '',
    state: entry.fields.STATE ?? '',
    fields: entry.fields,
  });

  const activation = useMemo(() => activationEntries(ownReferences, marks), [ownReferences, marks]);

  const recent = useRecentRows(props.visible, props.version);
  const facts = {
    contest: !!operating?.contest_id,
    serial: operating?.serial ?? 0,
    sendsSerial: sendsSerial(programs, operating?.contest_id ?? ''),
    activation: ownReferences.length > 0,
    starts: recentStarts(recent.rows),
  };

  const history = context.history;
  const mark = history?.data ? callMark(history.data, belt.band) : null;
  const bearing = useMemo(
    () => stationBearing(operating?.my_gridsquare ?? '', entry.gridsquare, history?.data?.place ?? null),
    [operating?.my_gridsquare, entry.gridsquare, history?.data?.place],
  );

  const beltNode = (
    <StationBelt
      belt={belt}
      onBelt={setBelt}
      vocabulary={vocabulary}
      disabled={props.busy || !stationCall}
      hasStation={!!stationCall}
      operating={operating}
      rig={props.rig}
      onTune={tune}
      activity={props.activity}
      presets={props.presets}
      activation={activation}
      menuOpen={menuOpen}
      onMenu={() => !props.busy && !dialog && setMenuOpen((o) => !o)}
      busy={props.busy || dialog !== null}
      menu={
        menuOpen && (
          <ProfileMenu
            presets={props.presets}
            places={props.places}
            device={props.device}
            deviceNames={props.deviceNames}
            activity={props.activity}
            onClose={() => setMenuOpen(false)}
            onChoose={(p) => {
              setMenuOpen(false);
              void chooseProfile(p);
            }}
            onEdit={(id) => {
              setMenuOpen(false);
              setDialog({ id });
            }}
          />
        )
      }
      confirm={
        switchTo && (
          <SwitchConfirm
            preset={switchTo}
            busy={props.busy}
            onSwitch={() => void chooseProfile(switchTo, true)}
            onCancel={() => setSwitchTo(null)}
          />
        )
      }
    />
  );

  return (
    <>
      {beltHost && createPortal(beltNode, beltHost)}
      {dialog && (
        <ProfileDialog
          id={dialog.id}
          presets={props.presets}
          operating={operating}
          activity={props.activity}
          places={props.places}
          device={props.device}
          deviceNames={props.deviceNames}
          listener={props.listener}
          busy={props.busy}
          run={props.run}
          onClose={() => {
            setDialog(null);
            focusCall();
          }}
        />
      )}
      {props.visible && (
        <section className="work-screen" aria-label={translate('Dodawanie łączności')} ref={areaRef} onKeyDown={onKeyDown}>
          <div className="work-grid">
            <EntryLine
              entry={entry}
              onChange={onEntryChange}
              callRef={callRef}
              locked={locked}
              listener={props.listener}
              mark={mark}
              bearing={bearing}
              ownLocator={operating?.my_gridsquare ?? ''}
              time={time}
              timeError={timeError}
              onTimeType={onTimeType}
              onTimeLive={onTimeLive}
              details={details}
              onDetails={setDetails}
              saved={saved}
              changed={changed}
              clearArmed={clearArmed}
              onClear={() => (clearArmed ? clearEntry() : setClearArmed(true))}
              ready={ready && !props.busy}
              busy={props.busy}
              band={belt.band}
              mode={belt.mode}
              hint={hint}
              contest={operating?.contest_id ?? ''}
              programs={programs}
              stationCall={stationCall}
              ownReferences={ownReferences.length > 0}
              serial={operating?.serial ?? 0}
              ownLocatorSent={operating?.my_gridsquare ?? ''}
              stationZones={props.stationZones ?? null}
              marks={marks.marks}
              referencesRef={referencesRef}
              onSubmit={() => void submit()}
              onInputFocus={(i) => (lastInput.current = i)}
              unsettled={pending !== null && !submitting}
              draftError={draftError}
            />
            <ContactPanel
              call={context.call}
              history={history}
              online={context.online}
              candidates={context.values}
              entry={entry}
              band={belt.band}
              mark={mark}
              disabled={locked}
              contest={operating?.contest_id ?? ''}
              onUse={takeCandidate}
              marks={marks}
              references={entry.remote_references ?? []}
              facts={facts}
              onOpen={props.onOpen}
              onShow={props.onShow}
            />
            <RecentContacts recent={recent} listener={props.listener} onOpenLog={props.onOpenLog} onOpen={props.onOpen} />
          </div>
          {error && (
            <PageMessage tone="error" className="work-error" onClose={() => setError('')}>
              <span>{error}</span>
            </PageMessage>
          )}
        </section>
      )}
    </>
  );
}

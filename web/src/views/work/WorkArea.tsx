// The work screen's area: the entry line, the context of its call, the
// spots and the newest rows, each read from the screen's state.
import { translate } from '../../i18n';
import { ContactPanel } from './ContactPanel';
import { EntryLine } from './EntryLine';
import { sendsSerial } from './fields/fields';
import { RecentContacts, recentStarts } from './RecentContacts';
import { datedAhead, operatingFromBelt, type Belt, type Operating } from './workLogic';
import { pageRefusal, savedWith, savedWithText, type Activity, type EnteredStation } from './entered';
import type { EntryState } from './entryState';
import type { StoredSubmission } from './entryStart';
import type { useWorkEntry } from './useWorkEntry';
import type { Waiting } from './WaitingContacts';
import { useWorkBelt, useWorkEntryState, useWorkScreen } from './screenState';
import { SpotsPanel } from './spots/SpotsPanel';

export function WorkArea() {
  const props = useWorkScreen();
  const { recent, station, spots } = useWorkEntryState();
  return (
    <div className={spots.on ? 'work-grid with-spots' : 'work-grid'}>
      <WorkEntryLine />
      <WorkContactPanel />
      <SpotsPanel
        {...spots.view}
        onPick={spots.take}
        radioBand={station.band}
        radio={{ band: station.band, hz: spots.radioHz }}
        radioMode={spots.radioMode}
      />
      <RecentContacts recent={recent} listener={props.listener} onOpenLog={props.onOpenLog} onOpen={props.onOpen} />
    </div>
  );
}

function WorkEntryLine() {
  const props = useWorkScreen();
  const { s, work, marks, line, station } = useWorkEntryState();
  const { belt } = useWorkBelt();
  const { band, mode, programs, stationCall, mark, bearing, ready, hint, why } = station;
  const { entry, time, submitting, clearArmed, setClearArmed } = s;
  const { changed, submit, clearEntry } = work;
  const othersBusy = props.busy && !submitting;
  const operating = props.operating;
  return (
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
        ownReferences: station.ownReferences,
        serial: operating?.serial ?? 0,
        ownLocatorSent: operating?.my_gridsquare ?? '',
        stationZones: props.stationZones ?? null,
      }}
      time={{ value: time, error: s.timeError, onType: work.onTimeType, onLive: work.onTimeLive }}
      controls={{
        // The line asks for a call: the last contact's confirmation gives way,
        // so that the two never stand side by side.
        saved: s.fault === 'call' && !entry.call.trim() ? '' : s.saved,
        changed,
        clearArmed,
        onClear: () => (clearArmed ? clearEntry() : setClearArmed(true)),
        ready: ready && !othersBusy,
        busy: othersBusy,
        sending: submitting,
        revoked: !!props.revoked,
        hint,
        why,
        details: s.details,
        onDetails: s.setDetails,
        onSubmit: () => void submit(),
        unsettled: unsettledContact(s, operating),
        onCheck: work.check,
        draftError: s.draftError,
        fault: s.fault,
        datedAhead: datedAhead(entry.start_utc),
        held: s.held.map((e) => ({ key: e.key, call: callOf(e.entry.call) })),
        onTakeBack: work.takeBack,
        waiting: waitingPanel({
          s,
          work,
          hint,
          ready: ready && !othersBusy,
          disabled: submitting || othersBusy,
          belt: belt.belt,
          operating,
          activity: props.activity ?? null,
        }),
      }}
    />
  );
}

function WorkContactPanel() {
  const props = useWorkScreen();
  const { s, context, fill, marks, recent, line, station } = useWorkEntryState();
  const operating = props.operating;
  const facts = {
    contest: !!operating?.contest_id,
    serial: operating?.serial ?? 0,
    sendsSerial: sendsSerial(station.programs, operating?.contest_id ?? ''),
    activation: station.ownReferences,
    starts: recentStarts(recent.rows),
  };
  return (
    <ContactPanel
      call={context.call}
      history={context.history}
      online={context.online}
      candidates={context.values}
      entry={s.entry}
      band={station.band}
      mark={station.mark}
      disabled={line.locked}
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
  );
}

const callOf = (call: string) => call.trim().toUpperCase() || '—';

// The waiting contacts as the panel says them, or null while none waits
// for anything but its turn: each with what it will be saved with, read
// through the same rule its sending uses, and its own reason.
function waitingPanel(p: {
  s: EntryState;
  work: ReturnType<typeof useWorkEntry>;
  hint: string;
  ready: boolean;
  disabled: boolean;
  belt: Belt;
  operating: Operating | undefined;
  activity: Activity | null;
}): Waiting | null {
  const { s, work, hint } = p;
  let now: Operating | null = null;
  try {
    now = p.operating ? (operatingFromBelt(p.operating, p.belt) ?? p.operating) : null;
  } catch {
    now = null;
  }
  const stationNow = p.operating?.station_callsign ?? '';
  const items = s.queued.map((r) => {
    const refusal = pageRefusal(r);
    return {
      key: r.key,
      call: callOf(r.entry.call),
      savedWith: savedWithText(r, savedWith(r, now, p.activity), stationNow),
      why: refusal?.text ?? r.refused ?? (s.unsettled ? translate('Czeka, aż zapis poprzedniej łączności zostanie sprawdzony.') : ''),
      ahead: refusal?.ahead ?? false,
    };
  });
  if (!items.length || (s.stall === null && !items.some((i) => i.why))) return null;
  return {
    items,
    why: s.stall === null ? '' : s.stall || hint,
    page: s.stall === '',
    ready: p.ready,
    disabled: p.disabled,
    onSave: work.saveWaiting,
    onEdit: work.editWaiting,
    onConfirmAhead: work.confirmAhead,
  };
}

// The unacknowledged contact as the check panel says it, while it waits for the check.
function unsettledContact(s: EntryState, operating: Operating | undefined) {
  const stored = s.unsettled ? (s.pending as StoredSubmission | null) : null;
  if (!stored) return null;
  const r = stored.entered;
  const station = stored.station
    ? (stored.station as EnteredStation)
    : stored.expected_operating
      ? { operating: stored.expected_operating, activity: null }
      : null;
  return { call: callOf(r.entry.call), savedWith: savedWithText({ ...r, entry: stored.entry }, station, operating?.station_callsign ?? '') };
}

// Where the work screen's entry starts: the stored contact under way, else
// the draft (with what was set aside and what waited to be saved), else a
// new entry.
import type { Submission } from '../../bridge/work';
import { readDraft, readPendingEntry } from '../shared/storedRecords';
import { originOf, secondOf, type Entered, type Origin } from './entered';
import type { WorkScreenProps } from './props';
import { newEntry, randomId, type Entry, type TypedTime } from './workLogic';

export interface Start {
  entry: Entry;
  origin: Origin | null;
  time: TypedTime | null;
  details: boolean;
  pending: StoredSubmission | null;
  fill: FillMemory;
  held: Entered[];
  // Contacts handed over and not yet saved: they wait again beside the line.
  queued: Entered[];
}

// The stored submission with the contact it was made of.
export type StoredSubmission = Submission & { entered: Entered };

// The entry's values that the contact context filled in, and the fields the
// operator set by hand; kept with the draft.
export interface FillMemory {
  filled: Record<string, string>;
  hand: Set<string>;
}

const noFill = (): FillMemory => ({ filled: {}, hand: new Set() });

function storedFill(draft: { filled?: unknown; hand?: unknown }): FillMemory {
  const filled: Record<string, string> = {};
  if (draft.filled && typeof draft.filled === 'object') {
    for (const [k, v] of Object.entries(draft.filled as Record<string, unknown>)) if (typeof v === 'string') filled[k] = v;
  }
  const hand = Array.isArray(draft.hand) ? draft.hand.filter((f): f is string => typeof f === 'string') : [];
  return { filled, hand: new Set(hand) };
}

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const text = (v: unknown): string | null => (typeof v === 'string' ? v : null);

// A stored record of a contact read over a new entry like the draft's own.
// Records of an older version were the entry alone, a waiting one with the
// moment of its Enter in milliseconds: what they did not keep stays unknown.
function storedRecord(value: unknown, mode: string): Entered | null {
  if (!isObject(value)) return null;
  if (isObject(value.entry) && typeof value.entry.call === 'string') {
    const r = value as unknown as Partial<Entered>;
    return {
      key: text(r.key) ?? randomId(),
      entry: { ...newEntry(mode), ...(value.entry as Partial<Entry>) },
      at: text(r.at),
      station: isObject(r.station) && isObject(r.station.operating) ? r.station : null,
      open: Array.isArray(r.open) ? r.open.filter((p) => p === 'frequency' || p === 'mode') : [],
      time: isObject(r.time) ? (r.time as TypedTime) : null,
      aheadConfirmed: text(r.aheadConfirmed),
      ...(text(r.refused) ? { refused: text(r.refused)! } : {}),
    };
  }
  if (typeof value.call !== 'string') return null;
  const { entered_at, ...entry } = value as { entered_at?: unknown } & Partial<Entry>;
  const at = typeof entered_at === 'number' ? secondOf(entered_at) : null;
  return { key: randomId(), entry: { ...newEntry(mode), ...entry }, at, station: null, open: [], time: null };
}

const storedRecords = (value: unknown, mode: string): Entered[] =>
  Array.isArray(value) ? value.map((v) => storedRecord(v, mode)).filter((r): r is Entered => r !== null) : [];

// The contact of a stored submission; one of an older version kept only
// what it sent.
function pendingRecord(pending: Submission, mode: string): Entered {
  const kept = storedRecord(pending.entered, mode);
  if (kept) return kept;
  const entry = { ...newEntry(mode), ...pending.entry };
  const station = pending.expected_operating ? { operating: pending.expected_operating, activity: null } : null;
  return { key: pending.id, entry, at: entry.start_utc, station, open: [], time: null };
}

function storedOrigin(value: unknown): Origin | null {
  if (!isObject(value)) return null;
  const r = storedRecord({ ...value, entry: { call: '' } }, '');
  return r && originOf(r);
}

export function startState(props: WorkScreenProps): Start {
  const mode = props.operating?.mode ?? '';
  const stored = readPendingEntry(props.collection, props.device) as Submission | null;
  const draft = readDraft(props.collection, props.device);
  const draftEntry = draft ? { ...newEntry(mode), ...(draft.entry as Partial<Entry>) } : null;
  const draftOrigin = draft ? storedOrigin(draft.origin) : null;
  const time = draft?.time && typeof draft.time === 'object' ? (draft.time as TypedTime) : null;
  let queued = storedRecords(draft?.queued, mode);
  const held = storedRecords(draft?.held, mode);
  // The stored contact was under way: it waits beside the line to be
  // checked, and a copy of it the draft still kept is dropped.
  const pending = stored ? { ...stored, entered: pendingRecord(stored, mode) } : null;
  if (pending) queued = queued.filter((q) => q.key !== pending.entered.key);
  if (draft && draftEntry) {
    return { entry: draftEntry, origin: draftOrigin, time, details: draft.details === true, pending, fill: storedFill(draft), held, queued };
  }
  return { entry: newEntry(mode), origin: null, time: null, details: false, pending, fill: noFill(), held, queued };
}

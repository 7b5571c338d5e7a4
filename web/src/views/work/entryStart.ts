// Where the work screen's entry starts: the stored contact under way, else
// the draft (with what was set aside and what waited to be sent), else a
// new entry.
import type { Submission } from '../../bridge/work';
import { readDraft, readPendingEntry } from '../shared/storedRecords';
import type { WorkScreenProps } from './props';
import { entryChanged, lineEntry, newEntry, type Entry, type Queued, type TypedTime } from './workLogic';

export interface Start {
  entry: Entry;
  time: TypedTime | null;
  details: boolean;
  pending: Submission | null;
  fill: FillMemory;
  held: Entry[];
  // Contacts handed over but never sent: they wait again beside the line.
  queued: Queued[];
}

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

// Contacts kept in the draft, each read over a new entry like the draft's
// own, with the time of its Enter where it has one.
function storedQueued(value: unknown, mode: string): Queued[] {
  if (!Array.isArray(value)) return [];
  return value
    .filter((e): e is Partial<Queued> => !!e && typeof e === 'object' && typeof (e as { call?: unknown }).call === 'string')
    .map((e) => {
      const entry = lineEntry({ ...newEntry(mode), ...e });
      return typeof e.entered_at === 'number' ? { ...entry, entered_at: e.entered_at } : entry;
    });
}

// Entries set aside in the draft.
const storedHeld = (value: unknown, mode: string): Entry[] => storedQueued(value, mode).map(lineEntry);

export function startState(props: WorkScreenProps): Start {
  const mode = props.operating?.mode ?? '';
  const pending = readPendingEntry(props.collection, props.device) as Submission | null;
  const draft = readDraft(props.collection, props.device);
  const draftEntry = draft ? { ...newEntry(mode), ...(draft.entry as Partial<Entry>) } : null;
  const queued = storedQueued(draft?.queued, mode);
  const held = storedHeld(draft?.held, mode);
  // What was typed while the stored contact was under way waits for it to
  // settle; the contacts handed over behind it come back first, each for its
  // own Enter.
  if (pending) {
    const typed = draftEntry && entryChanged(draftEntry, mode) ? [draftEntry] : [];
    const waiting = [...queued.map(lineEntry), ...typed, ...held];
    return { entry: pending.entry, time: null, details: false, pending, fill: noFill(), held: waiting, queued: [] };
  }
  if (draft && draftEntry) {
    const time = draft.time && typeof draft.time === 'object' ? (draft.time as TypedTime) : null;
    return { entry: draftEntry, time, details: draft.details === true, pending: null, fill: storedFill(draft), held, queued };
  }
  return { entry: newEntry(mode), time: null, details: false, pending: null, fill: noFill(), held: [], queued: [] };
}

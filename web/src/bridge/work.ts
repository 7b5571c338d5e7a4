// The work screen's requests to the back end.
import type { Entry, Operating, QsoView } from '../generated/records';
import { desktopRequest } from './index';

export interface VocabularyAnswer {
  bands: { name: string; low_hz: number; high_hz: number }[];
  modes: string[];
  submodes?: Record<string, string[]>;
  lower_sideband_bands?: string[];
}

let vocabulary: Promise<VocabularyAnswer> | undefined;

// Asked once per page; a failure is not asked again and reads as empty lists.
export function readVocabulary(): Promise<VocabularyAnswer> {
  vocabulary ??= desktopRequest<VocabularyAnswer>({ command: 'vocabulary' }).then(
    (a) => ({ ...a, bands: Array.isArray(a?.bands) ? a.bands : [], modes: Array.isArray(a?.modes) ? a.modes : [] }),
    () => {
      // not kept: a refusal while the logbook opens must not leave the
      // screen without bands for the rest of the page's life
      vocabulary = undefined;
      return { bands: [], modes: [] };
    },
  );
  return vocabulary;
}

export function resetVocabularyForTest(): void {
  vocabulary = undefined;
}

export const contactHistory = (call: string, band: string, mode: string, contest: string) =>
  desktopRequest<unknown>({ command: 'contact_history', call, band, mode, contest });
export const lookupCall = (call: string) => desktopRequest<unknown>({ command: 'lookup', call });

export interface RowsAnswer {
  total: number;
  rows: QsoView[];
  news?: Record<string, string[]>;
  confirmations?: Record<string, string[]>;
}

export const recentRows = (limit: number, day = '') =>
  desktopRequest<RowsAnswer>({
    command: 'rows',
    page: 'active',
    query: '',
    sort: 'time',
    descending: true,
    offset: 0,
    limit,
    ...(day ? { day } : {}),
  });

export interface Submission {
  id: string;
  entry: Entry;
  expected_operating: Operating;
}

export const logEntryRequest = (s: Submission) => ({ command: 'log_entry', id: s.id, entry: s.entry, expected_operating: s.expected_operating });
export const setOperatingRequest = (operating: Operating) => ({ command: 'set_operating', operating });
export const savePresetRequest = (name: string, operating: Operating, here?: boolean) => ({
  command: 'save_preset',
  name,
  operating,
  ...(here === undefined ? {} : { here }),
});
export const updatePresetRequest = (id: string, name: string, operating: Operating, here?: boolean) => ({
  command: 'update_preset',
  id,
  name,
  operating,
  ...(here === undefined ? {} : { here }),
});
// `hardware` is another profile's radio and rotator connections, copied
// into this device's settings as the profile is saved.
export const saveEquipmentPresetRequest = (id: string | null, name: string, operating: Operating, hardware: unknown, here?: boolean) => ({
  command: 'save_equipment_preset',
  id,
  name,
  operating,
  hardware,
  ...(here === undefined ? {} : { here }),
});
export const activatePresetRequest = (id: string) => ({ command: 'activate_preset', id });
export const deletePresetRequest = (id: string) => ({ command: 'delete_preset', id });

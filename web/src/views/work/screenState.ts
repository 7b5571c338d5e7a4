// The work screen's state by concern, given once by WorkScreen to the
// pieces that show it: what the shell gives the screen, the station belt
// with its profiles and outside controls, and the entry with the context
// of its call, its spots and the newest rows.
import type { ComponentProps } from 'react';

import { screenContext } from '../../hooks/screenContext';
import type { Vocabulary } from '../shared/vocabulary';
import type { ContactPanel } from './ContactPanel';
import type { useContactContext } from './context';
import type { EntryLine } from './EntryLine';
import type { Program, referencePrograms } from './fields/fields';
import type { ActivationEntry, useReferenceMarks } from './fields/marks';
import type { WorkScreenProps } from './props';
import type { useRecentRows } from './RecentContacts';
import type { Spot } from './spots/spotLogic';
import type { RadioMode } from './spots/SpotsPanel';
import type { useContextFill } from './useContextFill';
import type { useRotorAndSelfSpot } from './useRotorAndSelfSpot';
import type { useStationBelt } from './useStationBelt';
import type { EntryState, useWorkEntry } from './useWorkEntry';
import type { ProfileState, useWorkProfiles } from './useWorkProfiles';

export interface WorkBeltState {
  belt: ReturnType<typeof useStationBelt>;
  vocabulary: Vocabulary;
  activation: readonly ActivationEntry[];
  profiles: ProfileState;
  chooseProfile: ReturnType<typeof useWorkProfiles>['chooseProfile'];
  outside: ReturnType<typeof useRotorAndSelfSpot>;
}

export interface SpotView {
  programs: ReturnType<typeof referencePrograms>;
  version: number;
  entryCall: string;
}

export interface WorkEntryState {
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
    // Why the save button does not offer to save, when it says so itself.
    why: string;
  };
  spots: {
    on: boolean;
    view: SpotView;
    take: (spot: Spot, confirmed: boolean) => boolean;
    radioHz: number | null;
    radioMode: RadioMode;
  };
  focusCall: () => void;
}

export const [WorkScreenProvider, useWorkScreen] = screenContext<WorkScreenProps>('the work screen');
export const [WorkBeltProvider, useWorkBelt] = screenContext<WorkBeltState>('the station belt');
export const [WorkEntryProvider, useWorkEntryState] = screenContext<WorkEntryState>('the entry line');

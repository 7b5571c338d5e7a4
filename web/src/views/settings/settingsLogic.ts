// What the settings screen decides without rendering: which groups and
// sections the page holds, which section the index marks as current, and the
// words of the backup rows and the update line.
import type { CheckReport, LogbookBackupStatus, UpdateStatus } from '../../generated/records';
import { formatNumber, translate } from '../../i18n';
import { relativeDay } from '../shared/dates';
import { QRZ_NAME } from '../shared/services';

export interface SectionPlan {
  id: string;
  title: string;
}

export interface GroupPlan {
  title: string;
  sections: SectionPlan[];
}

// What decides the page: `ready` is a logbook with a collection on a device
// that is not disconnected; `station` lists the station sections whose data
// the snapshot carries.
export interface PagePlanInput {
  collection: boolean;
  ready: boolean;
  // A listener's log: LoTW and the QRZ logbook confirm two-way contacts only.
  listener: boolean;
  apple: boolean;
  lookupTitle: string;
  station: readonly SectionPlan[];
}

export function settingsPlan(input: PagePlanInput): GroupPlan[] {
  const { collection, ready } = input;
  const groups: GroupPlan[] = [
    { title: translate('Katalogi znaków'), sections: [{ id: 'settings-lookup', title: input.lookupTitle }] },
    {
      title: translate('Potwierdzenia'),
      sections: [
        ...(input.listener ? [] : [{ id: 'settings-qrz-logbook', title: QRZ_NAME }]),
        { id: 'settings-eqsl', title: 'eQSL' },
        ...(input.listener ? [] : [{ id: 'settings-lotw', title: 'LoTW' }]),
      ],
    },
    { title: translate('Radio i programy'), sections: ready ? [...input.station] : [] },
    {
      title: translate('Sieć i urządzenia'),
      sections: ready
        ? [
            { id: 'settings-network', title: translate('Sieć i synchronizacja') },
            { id: 'settings-recovery', title: translate('Pakiet odzyskiwania dziennika') },
          ]
        : [],
    },
    {
      title: translate('Profile pracy'),
      sections: collection ? [{ id: 'settings-profiles', title: translate('Kolejność i edycja') }] : [],
    },
    {
      title: translate('Aplikacja'),
      sections: [
        { id: 'settings-appearance', title: translate('Wygląd') },
        { id: 'settings-map', title: translate('Mapa') },
        { id: 'settings-updates', title: translate('Nowe wersje') },
        ...(collection ? [{ id: 'settings-backup', title: translate('Kopia zapasowa') }] : []),
        { id: 'settings-data', title: translate('Dane aplikacji') },
        ...(input.apple ? [] : [{ id: 'settings-about', title: translate('O korvalecie') }]),
      ],
    },
  ];
  return groups.filter((g) => g.sections.length > 0);
}

// The index's current section after the visible ones changed: the first
// visible, or the last visible one once the page is scrolled to its end;
// with none visible the current one stays.
export function currentSection(visible: readonly string[], atEnd: boolean, current: string): string {
  if (visible.length === 0) return current;
  return atEnd ? visible[visible.length - 1] : visible[0];
}

interface Scrolled {
  scrollTop: number;
  clientHeight: number;
  scrollHeight: number;
}

// The scrolling container is at its end within 2 px.
export const scrolledToEnd = (el: Scrolled): boolean => el.scrollHeight - el.scrollTop - el.clientHeight <= 2;

// Whether the view stands, within 2 px, where a click on a section leaves
// it: the section at the top less its scroll margin, or as near as the end
// allows. `offset` is the section's top less the view's.
export const standsAtSection = (el: Scrolled, offset: number, margin: number): boolean => {
  const wanted = Math.min(Math.max(el.scrollTop + offset - margin, 0), el.scrollHeight - el.clientHeight);
  return Math.abs(wanted - el.scrollTop) <= 2;
};

export type BackupLogbook = Pick<LogbookBackupStatus, 'at' | 'contacts'> & Partial<Pick<LogbookBackupStatus, 'error'>>;

// The state of one logbook's last backup: its error, when and how many, or
// none yet.
export function backupRowText(row: BackupLogbook, now = new Date()): { text: string; warning: boolean } {
  if (row.error) return { text: row.error, warning: true };
  if (row.at == null) return { text: translate('jeszcze bez kopii'), warning: false };
  return {
    text: translate('{0} · {1} QSO', { 0: relativeDay(row.at, now), 1: formatNumber(row.contacts) }),
    warning: false,
  };
}

// The answer of check_backup as one line.
export function checkText(report: Pick<CheckReport, 'adif' | 'contacts'>): { text: string; warning: boolean } {
  if (report.adif === false) return { text: translate('Kopia jest cała, ale plik ADIF obok był zmieniany.'), warning: true };
  return { text: `✓ ${translate('Kopia nienaruszona · {0} QSO', { 0: formatNumber(report.contacts ?? 0) })}`, warning: false };
}

export type UpdateState = Pick<UpdateStatus, 'enabled' | 'latest' | 'newer' | 'current'>;

// The status line of the update section: a failure first; the latest
// version only while checking is on or a check was asked for here.
export function updateLine(state: UpdateState | null, failure: string, checkedHere: boolean): { text: string; warning: boolean } | null {
  if (failure) return { text: translate('Nie udało się sprawdzić: {0}', { 0: failure }), warning: true };
  if (!state?.latest || !((state.enabled ?? true) || checkedHere)) return null;
  if (state.newer) {
    return { text: translate('Dostępna jest wersja {0}; masz {1}.', { 0: state.latest, 1: state.current ?? '' }), warning: false };
  }
  return { text: translate('Masz najnowszą wersję ({0}).', { 0: state.current ?? state.latest }), warning: false };
}

// The ids in their shown order with one of them moved one place up (-1) or
// down (+1); the list unchanged at either end.
export function moveId(ids: readonly string[], id: string, step: -1 | 1): string[] {
  const list = [...ids];
  const from = list.indexOf(id);
  const to = from + step;
  if (from < 0 || to < 0 || to >= list.length) return list;
  [list[from], list[to]] = [list[to], list[from]];
  return list;
}

// Release notes and the decision whether to show them. The notes are in
// Polish only; an English interface never shows them.
import type { Snapshot } from '../../bridge/snapshot';
import { interfaceLanguage } from '../../i18n';
import { readStorage, storageReadable, writeStorage } from '../../storage';
import { appVersion } from '../shared/version';

export interface Change {
  title: string;
  text?: string;
  minor?: boolean;
}

export interface Release {
  version: string;
  date: string;
  changes: Change[];
}

export const SEEN_VERSION_KEY = 'korvale.seenVersion';

// Newest first. Only releases of this program are listed here.
export const releaseNotes: readonly Release[] = [
  {
    version: '0.48.1',
    date: '2026-11-24',
    changes: [
      {
        title: 'Nowa rama aplikacji: nawigacja, paleta poleceń i pasek stanu',
        text: 'Ekrany przełączysz z bocznej nawigacji albo skrótami Ctrl+1 do Ctrl+4; Ctrl+K otwiera paletę poleceń. Pasek stanu pokazuje zegar UTC, stan synchronizacji i kolejki potwierdzeń.',
      },
      {
        title: 'Kilka dzienników na jednym komputerze',
        text: 'Menu dziennika na górze okna pozwala zmienić nazwę, dodać dziennik, przełączyć się na inny i usunąć niepotrzebny — po pokazaniu, co zniknie.',
      },
      {
        title: 'Uszkodzony zapisany wpis nie blokuje już okna',
        text: 'Jeśli zapisany w przeglądarce wpis łączności jest nieczytelny, zobaczysz jego treść, skopiujesz ją i dopiero po potwierdzeniu go odrzucisz.',
      },
      { title: 'Powitanie prowadzi przez założenie dziennika albo dołączenie komputera', minor: true },
    ],
  },
];

// Compares the first three dot-separated numbers; a missing or non-numeric
// part counts as 0.
export function isNewerVersion(a: string, b: string): boolean {
  const parts = (v: string) =>
    [0, 1, 2].map((i) => {
      const n = Number.parseInt(v.split('.')[i] ?? '', 10);
      return Number.isFinite(n) ? n : 0;
    });
  const [x, y] = [parts(a), parts(b)];
  for (let i = 0; i < 3; i++) if (x[i] !== y[i]) return x[i] > y[i];
  return false;
}

export function pendingReleases(all: readonly Release[], current: string, seen: string | null, hasContacts: boolean): Release[] {
  if (seen) return all.filter((r) => isNewerVersion(r.version, seen) && !isNewerVersion(r.version, current));
  return hasContacts ? all.filter((r) => r.version === current) : [];
}

// Taken once per page load, at the first snapshot with a collection.
export function decideWhatsNew(snapshot: Snapshot, all: readonly Release[] = releaseNotes): { releases: Release[]; open: boolean } {
  if (!storageReadable('local', SEEN_VERSION_KEY) || interfaceLanguage() !== 'pl') return { releases: [], open: false };
  const seen = readStorage('local', SEEN_VERSION_KEY);
  const releases = pendingReleases(all, appVersion, seen, (snapshot.counts?.active ?? 0) > 0);
  if (releases.length === 0) {
    if (!seen) writeStorage('local', SEEN_VERSION_KEY, appVersion);
    return { releases, open: false };
  }
  const op = snapshot.operating;
  const activation = (op?.references ?? []).some((r) => r.side === 'local') || !!op?.contest_id;
  return { releases, open: !activation };
}

export function markReleasesSeen(): void {
  writeStorage('local', SEEN_VERSION_KEY, appVersion);
}

export interface FlatChange extends Change {
  version: string;
}

// Major changes first, then the minor ones, each in release order.
export function flattenChanges(releases: readonly Release[]): FlatChange[] {
  const all = releases.flatMap((r) => r.changes.map((c) => ({ ...c, version: r.version })));
  return [...all.filter((c) => !c.minor), ...all.filter((c) => c.minor)];
}

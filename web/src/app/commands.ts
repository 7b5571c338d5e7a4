// The command palette's list: the screens, the trash, the work profiles,
// sync, the confirmations and About.
import type { Snapshot } from '../bridge/snapshot';
import { translate } from '../i18n';
import { requestProfileEdit } from '../views/shared/presetOrder';
import type { PaletteCommand } from './chrome/CommandPalette';
import { screenTitle, type Screen } from './screens';

export function paletteCommands(
  snapshot: Snapshot | null,
  navigate: (screen: Screen) => void,
  syncNow: () => Promise<void>,
  openConfirmations: () => void,
  setAboutOpen: (open: boolean) => void,
): PaletteCommand[] {
  const goTo = translate('Przejdź');
  const list: PaletteCommand[] = [];
  for (const s of ['praca', 'dziennik', 'programs', 'spoty', 'devices', 'conflicts', 'settings'] as const) {
    list.push({ id: `go-${s}`, label: screenTitle(s), hint: goTo, run: () => navigate(s) });
  }
  if (snapshot?.collection) {
    list.push({ id: 'go-trash', label: translate('Kosz'), hint: goTo, run: () => navigate('trash') });
    for (const preset of snapshot.presets ?? []) {
      list.push({
        id: `profile-${preset.id}`,
        label: preset.name,
        hint: [translate('Profil pracy'), preset.operating?.station_callsign].filter(Boolean).join(' · '),
        run: () => window.dispatchEvent(new CustomEvent('korvale-choose-profile', { detail: preset.id })),
      });
    }
    list.push({
      id: 'profile-new',
      label: translate('＋ Dodaj profil'),
      hint: translate('Profil pracy'),
      run: () => requestProfileEdit(null),
    });
    list.push({ id: 'sync', label: translate('Synchronizuj teraz'), hint: '', run: () => void syncNow() });
    list.push({
      id: 'confirmations',
      label: translate('Potwierdzenia'),
      hint: 'LoTW · eQSL · QRZ',
      run: openConfirmations,
    });
  }
  list.push({ id: 'about', label: translate('O korvalecie'), hint: '', run: () => setAboutOpen(true) });
  return list;
}

// The screens of the application, their titles and how the navigation and
// the log refer to them.
import { translate } from '../i18n';

export const SCREENS = ['praca', 'dziennik', 'trash', 'conflicts', 'devices', 'export', 'programs', 'spoty', 'settings'] as const;
export type Screen = (typeof SCREENS)[number];

export const isScreen = (value: unknown): value is Screen => SCREENS.includes(value as Screen);

// Ctrl/Cmd + digit opens these, in this order from 1.
export const screenShortcutKeys: readonly Screen[] = ['praca', 'dziennik', 'programs', 'spoty'];

export function screenTitle(screen: Screen): string {
  switch (screen) {
    case 'praca':
      return translate('Praca');
    case 'dziennik':
      return translate('Dziennik');
    case 'trash':
      return translate('Kosz');
    case 'conflicts':
      return translate('Do decyzji');
    case 'devices':
      return translate('Urządzenia');
    case 'export':
      return translate('Paczki eksportowe');
    case 'programs':
      return translate('Programy');
    case 'spoty':
      return translate('Spoty');
    case 'settings':
      return translate('Ustawienia');
  }
}

export function screenSubtitle(screen: Screen): string | null {
  switch (screen) {
    case 'dziennik':
      return translate('Przeglądaj, poprawiaj i potwierdzaj łączności; importuj i eksportuj ADIF.');
    case 'trash':
      return translate('Usunięcie jest synchronizowane. Przywrócenie jest Twoją decyzją.');
    case 'conflicts':
      return translate('Potwierdzenia do sprawdzenia i równoległe zmiany — to, co czeka na Twoją decyzję.');
    case 'devices':
      return translate('Komputery z tym dziennikiem i to, co już do nich dotarło.');
    case 'export':
      return translate('Pliki według zasad programu, sprawdzone przed zapisem. Zwykły eksport ADIF jest w Dzienniku.');
    case 'spoty':
      return translate('Kto jest w eterze z parków i obszarów programów tego dziennika.');
    case 'settings':
      return translate('Konta, sieć i dane tego komputera.');
    default:
      return null;
  }
}

// The navigation item lit while a screen is shown.
export const navHighlight = (screen: Screen): Screen => (screen === 'trash' || screen === 'export' ? 'dziennik' : screen);

export const logPageOf = (screen: Screen): 'trash' | 'conflicts' | 'active' =>
  screen === 'trash' ? 'trash' : screen === 'conflicts' ? 'conflicts' : 'active';

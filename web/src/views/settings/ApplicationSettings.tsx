// The sections about the program itself: its look and language, the
// detailed map, and the check for new versions.
import { useState } from 'react';

import { SwitchRow } from '../../components/SwitchRow';
import { useOperation } from '../../hooks/useOperation';
import { interfaceLanguage, setLanguage, translate, type Language } from '../../i18n';
import { applyTheme, storedTheme, type ThemeChoice } from '../../theme';
import { readMapOnline, storeMapOnline } from '../shared/mapOnline';
import { updateLine, type UpdateState } from './settingsLogic';

// The hosts the hints name: where the base map and the version answer come from.
const BASEMAP_HOST = 'maps.korvale.org';
const UPDATE_HOST = 'updates.korvale.org';

const THEMES: ReadonlyArray<readonly [ThemeChoice, string]> = [
  ['system', 'Systemowy'],
  ['light', 'Jasny'],
  ['dark', 'Ciemny'],
];

export function AppearanceSettings() {
  const [theme, setTheme] = useState<ThemeChoice>(storedTheme);
  const language = interfaceLanguage();
  const choose = (choice: ThemeChoice) => {
    applyTheme(choice);
    setTheme(choice);
  };
  const chooseLanguage = (choice: Language) => {
    if (choice !== language) setLanguage(choice, 'settings');
  };
  return (
    <div className="settings-body">
      <h3>{translate('Motyw')}</h3>
      <div className="choices" role="group" aria-label={translate('Motyw')}>
        {THEMES.map(([value, label]) => (
          <button
            key={value}
            type="button"
            aria-pressed={theme === value}
            className={theme === value ? 'primary' : undefined}
            onClick={() => choose(value)}
          >
            {translate(label)}
          </button>
        ))}
      </div>
      <h3>{translate('Język')}</h3>
      <div className="choices" role="group" aria-label={translate('Język interfejsu')}>
        {(['pl', 'en'] as const).map((value) => (
          <button
            key={value}
            type="button"
            lang={value}
            aria-pressed={language === value}
            className={language === value ? 'primary' : undefined}
            onClick={() => chooseLanguage(value)}
          >
            <Flag language={value} />
            {value === 'pl' ? 'Polski' : 'English'}
          </button>
        ))}
      </div>
    </div>
  );
}

function Flag(props: { language: Language }) {
  return (
    <svg className="language-flag" width="16" height="11" viewBox="0 0 16 11" aria-hidden="true" focusable="false">
      {props.language === 'pl' ? (
        <>
          <rect width="16" height="5.5" fill="#fff" />
          <rect y="5.5" width="16" height="5.5" fill="#dc143c" />
        </>
      ) : (
        <>
          <rect width="16" height="11" fill="#012169" />
          <path d="M0 0L16 11M16 0L0 11" stroke="#fff" strokeWidth="2.2" />
          <path d="M0 0L16 11M16 0L0 11" stroke="#c8102e" strokeWidth="0.8" />
          <path d="M8 0V11M0 5.5H16" stroke="#fff" strokeWidth="3.4" />
          <path d="M8 0V11M0 5.5H16" stroke="#c8102e" strokeWidth="2" />
        </>
      )}
      <rect width="16" height="11" fill="none" stroke="rgba(0,0,0,0.25)" strokeWidth="0.5" />
    </svg>
  );
}

// The text after a host name: a space first unless it opens with a comma.
const spaced = (text: string) => (text.startsWith(',') ? text : ` ${text}`);

export function MapDetailSwitch() {
  const [online, setOnline] = useState(readMapOnline);
  return (
    <SwitchRow
      label={translate('Szczegółowa mapa z internetu')}
      hint={
        <>
          {translate('Miasta, regiony, rzeki i lasy z OpenStreetMap. Mapa pobiera z')} <code>{BASEMAP_HOST}</code>
          {spaced(translate('tylko fragmenty oglądanego obszaru, bez znaku i danych z dziennika. Bez internetu zostaje wbudowany podkład.'))}
        </>
      }
      checked={online}
      onChange={(on) => {
        storeMapOnline(on);
        setOnline(on);
      }}
    />
  );
}

export function UpdateSettings(props: {
  update: UpdateState | null;
  setUpdateCheck: (enabled: boolean) => Promise<unknown>;
  checkNow: () => Promise<unknown>;
}) {
  const { busy: checking, error: failure, perform } = useOperation();
  const [checkedHere, setCheckedHere] = useState(false);
  const enabled = props.update?.enabled ?? true;
  const check = () =>
    void perform(async () => {
      await props.checkNow();
      setCheckedHere(true);
    });
  const line = updateLine(props.update, failure, checkedHere);
  return (
    <div className="settings-body">
      <SwitchRow
        label={translate('Sprawdzaj nowe wersje')}
        hint={
          <>
            {translate('Raz dziennie program pyta')} <code>{UPDATE_HOST}</code>{' '}
            {translate(
              'o najnowszą wersję, podając tylko swój numer wersji i system. Bez znaku, identyfikatora i danych z dziennika. Serwer liczy zapytania według wersji, systemu i kraju — kraj wynika z adresu IP, samego adresu nie zapisujemy.',
            )}
          </>
        }
        checked={enabled}
        onChange={(on) => void perform(() => props.setUpdateCheck(on), { idle: true, keepError: true })}
      />
      <div className="settings-actions">
        <button type="button" disabled={checking} onClick={check}>
          {checking ? translate('Sprawdzanie…') : translate('Sprawdź teraz')}
        </button>
      </div>
      {line && <p className={line.warning ? 'warning' : 'hint'}>{line.text}</p>}
    </div>
  );
}

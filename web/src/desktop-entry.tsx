// The views' chunk. The application shell and its screens plug in here;
// until they exist the window shows the frame with the language and theme
// choices, which start-up already honours.
import { useEffect, useState } from 'react';

import './styles/fonts.css';
import './styles/tokens.css';
import './styles/base.css';
import './styles/start.css';

import { isDesktopShell } from './host';
import { interfaceLanguage, setLanguage, storedLanguageChoice, takeReopenScreen, translate, type LanguageChoice } from './i18n';
import { applyTheme, storedTheme, type ThemeChoice } from './theme';
import { listenChanged } from './bridge';

function Choice<T extends string>(props: { label: string; value: T; current: T; onChoose: (v: T) => void }) {
  return (
    <button
      type="button"
      className={props.value === props.current ? 'primary' : undefined}
      aria-pressed={props.value === props.current}
      onClick={() => props.onChoose(props.value)}
    >
      {props.label}
    </button>
  );
}

export default function DesktopEntry() {
  const [screen] = useState(() => takeReopenScreen() ?? 'work');
  const [theme, setTheme] = useState<ThemeChoice>(storedTheme);
  const [changes, setChanges] = useState(0);
  const languageChoice = storedLanguageChoice();

  useEffect(() => {
    let unlisten: (() => void) | undefined;
    let gone = false;
    listenChanged(() => setChanges((n) => n + 1))
      .then((u) => (gone ? u() : (unlisten = u)))
      .catch(() => {});
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);

  const chooseLanguage = (choice: LanguageChoice) => {
    if (choice === languageChoice) return;
    setLanguage(choice, 'settings');
  };
  const chooseTheme = (choice: ThemeChoice) => {
    applyTheme(choice);
    setTheme(choice);
  };

  return (
    <div className="app-shell" data-screen={screen}>
      <nav className="side-nav">
        <div className="product-mark" aria-hidden="true">
          korvale
        </div>
        <div className="side-spacer" />
      </nav>
      <div className="shell-main">
        <header className="station-belt">
          <h1 className="page-heading">korvale</h1>
          <span className="hint">{translate('Twój log, Twoje urządzenia')}</span>
        </header>
        <div className="workspace">
          <main>
            <section className="panel start-panel">
              <p>{translate('Dziennik pojawi się tutaj.')}</p>
              <h3>{translate('Język')}</h3>
              <div className="choices" role="group" aria-label={translate('Język')}>
                <Choice label="Polski" value="pl" current={languageChoice} onChoose={chooseLanguage} />
                <Choice label="English" value="en" current={languageChoice} onChoose={chooseLanguage} />
                <Choice label={translate('Automatycznie')} value="auto" current={languageChoice} onChoose={chooseLanguage} />
              </div>
              <h3>{translate('Motyw')}</h3>
              <div className="choices" role="group" aria-label={translate('Motyw')}>
                <Choice label={translate('Jasny')} value="light" current={theme} onChoose={chooseTheme} />
                <Choice label={translate('Ciemny')} value="dark" current={theme} onChoose={chooseTheme} />
                <Choice label={translate('Jak w systemie')} value="system" current={theme} onChoose={chooseTheme} />
              </div>
            </section>
          </main>
          <footer className="status-bar">
            <span className="status-clock">{interfaceLanguage().toUpperCase()}</span>
            <span className="status-keys">{translate('Zmiany: {0}', { 0: changes })}</span>
            <span className="status-right">
              <span className={isDesktopShell() ? 'status-chip' : 'status-chip waiting'}>
                {translate('Połączenie z aplikacją')}:{' '}
                {isDesktopShell() ? translate('Aplikacja korvale') : translate('Przeglądarka bez aplikacji')}
              </span>
            </span>
          </footer>
        </div>
      </div>
    </div>
  );
}

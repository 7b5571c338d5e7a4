// The frame around every screen: the side navigation, the station belt and
// the status bar, which counts the back end's change notices and says
// whether the page runs inside the application.
import { useEffect, useState, type ReactNode } from 'react';

import { listenChanged } from '../bridge';
import { isDesktopShell } from '../host';
import { interfaceLanguage, translate } from '../i18n';

export function AppShell(props: { screen: string; children: ReactNode }) {
  const [changes, setChanges] = useState(0);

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

  return (
    <div className="app-shell" data-screen={props.screen}>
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
          <main>{props.children}</main>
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

// The start screen: where the log will appear, and the language and theme
// choices.
import { useState } from 'react';

import './start.css';

import { Choice } from '../../components/Choice';
import { setLanguage, storedLanguageChoice, translate, type LanguageChoice } from '../../i18n';
import { applyTheme, storedTheme, type ThemeChoice } from '../../theme';

export function StartScreen(props: { onAbout?: () => void }) {
  const [theme, setTheme] = useState<ThemeChoice>(storedTheme);
  const languageChoice = storedLanguageChoice();

  const chooseLanguage = (choice: LanguageChoice) => {
    if (choice === languageChoice) return;
    setLanguage(choice, 'settings');
  };
  const chooseTheme = (choice: ThemeChoice) => {
    applyTheme(choice);
    setTheme(choice);
  };

  return (
    <section className="panel start-panel">
      <p>{translate('Dziennik pojawi się tutaj.')}</p>
      <h2>{translate('Język')}</h2>
      <div className="choices" role="group" aria-label={translate('Język')}>
        <Choice label="Polski" value="pl" current={languageChoice} onChoose={chooseLanguage} />
        <Choice label="English" value="en" current={languageChoice} onChoose={chooseLanguage} />
        <Choice label={translate('Automatycznie')} value="auto" current={languageChoice} onChoose={chooseLanguage} />
      </div>
      <h2>{translate('Motyw')}</h2>
      <div className="choices" role="group" aria-label={translate('Motyw')}>
        <Choice label={translate('Jasny')} value="light" current={theme} onChoose={chooseTheme} />
        <Choice label={translate('Ciemny')} value="dark" current={theme} onChoose={chooseTheme} />
        <Choice label={translate('Jak w systemie')} value="system" current={theme} onChoose={chooseTheme} />
      </div>
      {props.onAbout && (
        <div id="settings-about">
          <button type="button" onClick={props.onAbout}>
            {translate('O korvalecie')}
          </button>
        </div>
      )}
    </section>
  );
}

// Start-up: settle the language, apply the theme, tell the back end the
// language of its messages and ask for the work screen's newest rows, then
// load the views and render them.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { askRecentRowsEarly } from './bridge/work';
import { invokeCommand, isDesktopShell } from './host';
import { initLanguage } from './i18n';
import { applyTheme, storedTheme } from './theme';

const language = initLanguage();
applyTheme(storedTheme());
if (isDesktopShell()) {
  invokeCommand('set_language', { english: language === 'en' })
    .catch(() => {
      // the back end keeps its previous language; nothing to show here
    })
    .then(askRecentRowsEarly);
}

// The views' chunk is rendered once it has arrived rather than through lazy
// and Suspense: React holds content that suspended back until 300 ms after
// its fallback showed, and the first screen would wait that out.
const root = document.getElementById('root');
if (root) {
  void import('./desktop-entry').then(({ default: DesktopEntry }) => {
    createRoot(root).render(
      <StrictMode>
        <DesktopEntry />
      </StrictMode>,
    );
  });
}

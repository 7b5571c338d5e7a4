// Start-up: settle the language, apply the theme, tell the back end the
// language of its messages, then load the views and render them.
import { StrictMode, lazy, Suspense } from 'react';
import { createRoot } from 'react-dom/client';

import { invokeCommand, isDesktopShell } from './host';
import { initLanguage } from './i18n';
import { applyTheme, storedTheme } from './theme';

const language = initLanguage();
applyTheme(storedTheme());
if (isDesktopShell()) {
  invokeCommand('set_language', { english: language === 'en' }).catch(() => {
    // the back end keeps its previous language; nothing to show here
  });
}

const DesktopEntry = lazy(() => import('./desktop-entry'));

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <Suspense fallback={null}>
        <DesktopEntry />
      </Suspense>
    </StrictMode>,
  );
}

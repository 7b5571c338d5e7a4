// The views' chunk: the application shell around the current screen. The
// other screens plug in here; until they exist every screen shows the start
// screen with the language and theme choices, which start-up already honours.
import { useState } from 'react';

import './styles/fonts.css';
import './styles/tokens.css';
import './styles/base.css';

import { AppShell } from './components/AppShell';
import { takeReopenScreen } from './i18n';
import { StartScreen } from './views/start/StartScreen';

export default function DesktopEntry() {
  const [screen] = useState(() => takeReopenScreen() ?? 'work');
  return (
    <AppShell screen={screen}>
      <StartScreen />
    </AppShell>
  );
}

// The views' chunk: the application shell and the screens inside it.
import './styles/fonts.css';
import './styles/tokens.css';
import './styles/base.css';
import './styles/shell.css';

import { AppShell } from './app/AppShell';

export default function DesktopEntry() {
  return <AppShell />;
}

// Screen switching: the screen shown, a contact or a set of contacts the
// work screen opened in the log and the way back to it, and the global
// shortcuts (a view that handled the key first prevents them).
import { useCallback, useEffect, useState } from 'react';

import { matchesShortcut, SHORTCUTS } from '../components/shortcuts';
import { useLatest } from '../hooks/latest';
import { takeReopenScreen } from '../i18n';
import { isScreen, screenShortcutKeys, type Screen } from './screens';

function initialScreen(): Screen {
  const reopen = takeReopenScreen();
  return isScreen(reopen) ? reopen : 'praca';
}

export function useNavigation(togglePalette: () => void) {
  const [screen, setScreen] = useState<Screen>(initialScreen);
  const [selected, setSelected] = useState<string | null>(null);
  const [logFocus, setLogFocus] = useState<{ ids: string[]; label: string } | null>(null);
  const [returnContext, setReturnContext] = useState<{ call: string; search: string } | null>(null);

  const navigate = useCallback((target: Screen) => {
    setScreen(target);
    setSelected(null);
    setReturnContext(null);
  }, []);

  // The focus belongs to the log list alone.
  if (screen !== 'dziennik' && logFocus !== null) setLogFocus(null);

  const openContact = useCallback((id: string, call: string, search: string) => {
    setReturnContext({ call, search });
    setSelected(id);
    setScreen('dziennik');
  }, []);

  const showContacts = useCallback((ids: string[], label: string, call: string) => {
    setLogFocus({ ids, label });
    setReturnContext({ call, search: '' });
    setSelected(null);
    setScreen('dziennik');
  }, []);

  const panelClosed = useCallback(() => {
    setSelected(null);
    if (returnContext) {
      setReturnContext(null);
      setScreen('praca');
    }
  }, [returnContext]);

  const openAndScroll = useCallback((target: Screen, element: string) => {
    setScreen(target);
    setTimeout(() => document.getElementById(element)?.scrollIntoView(), 0);
  }, []);

  const shortcutState = useLatest({ navigate, togglePalette });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const index = screenShortcutKeys.findIndex((_, i) => matchesShortcut(e, { key: String(i + 1) }));
      if (index >= 0) {
        e.preventDefault();
        shortcutState.current.navigate(screenShortcutKeys[index]);
        return;
      }
      if (matchesShortcut(e, SHORTCUTS.settings)) {
        e.preventDefault();
        shortcutState.current.navigate('settings');
      } else if (matchesShortcut(e, SHORTCUTS.palette)) {
        e.preventDefault();
        shortcutState.current.togglePalette();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [shortcutState]);

  return {
    screen,
    selected,
    logFocus,
    clearLogFocus: () => setLogFocus(null),
    returnContext,
    dropReturn: () => setReturnContext(null),
    navigate,
    openContact,
    showContacts,
    panelClosed,
    openAndScroll,
  };
}

export type Navigation = ReturnType<typeof useNavigation>;

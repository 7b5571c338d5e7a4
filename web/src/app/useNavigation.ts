// Screen switching: the screen shown, a contact or a set of contacts the
// work screen opened in the log and the way back to it, and the global
// shortcuts (a view that handled the key first prevents them). While a
// correction panel or a contact editor is open, a move waits (parked) until
// that panel closes, so unsaved changes are never thrown away by a move.
import { useCallback, useEffect, useRef, useState } from 'react';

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
  const [parked, setParked] = useState<Screen | null>(null);
  // The program the programs screen selects first when it opens.
  const [programFocus, setProgramFocus] = useState<string | null>(null);
  // What the log reports open: read when a move is asked for, not drawn.
  const panel = useRef<LogPanel>(null);

  const go = useCallback((target: Screen) => {
    setParked(null);
    setScreen(target);
    setSelected(null);
    setReturnContext(null);
  }, []);

  const navigate = useCallback(
    (target: Screen) => {
      if (panel.current) setParked(target);
      else go(target);
    },
    [go],
  );

  // The focus belongs to the log list alone.
  if (screen !== 'dziennik' && logFocus !== null) setLogFocus(null);

  const openContact = useCallback((id: string, call: string, search: string) => {
    setReturnContext({ call, search });
    setSelected(id);
    setScreen('dziennik');
  }, []);

  const openProgram = useCallback(
    (key: string) => {
      setProgramFocus(key);
      go('programs');
    },
    [go],
  );

  const showContacts = useCallback((ids: string[], label: string, call: string) => {
    setLogFocus({ ids, label });
    setReturnContext({ call, search: '' });
    setSelected(null);
    setScreen('dziennik');
  }, []);

  // The correction panel closed; `next` when another row takes its place,
  // which wins over a parked move.
  const panelClosed = useCallback(
    (next = false) => {
      if (next) {
        setParked(null);
        setReturnContext(null);
      } else if (parked) go(parked);
      else {
        setSelected(null);
        if (returnContext) {
          setReturnContext(null);
          setScreen('praca');
        }
      }
    },
    [returnContext, parked, go],
  );

  const panelChanged = useCallback((open: LogPanel) => {
    panel.current = open;
    if (!open) setParked(null);
  }, []);

  // A record's editor closed: after a save the move is dropped, otherwise made.
  const editorClosed = useCallback(
    (saved: boolean) => {
      if (saved) setParked(null);
      else if (parked) go(parked);
    },
    [parked, go],
  );

  const openAndScroll = useCallback((target: Screen, element: string) => {
    if (panel.current) return setParked(target);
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
    parked,
    keepEditing: () => setParked(null),
    panelChanged,
    editorClosed,
    openContact,
    showContacts,
    programFocus,
    openProgram,
    panelClosed,
    openAndScroll,
  };
}

export type Navigation = ReturnType<typeof useNavigation>;

// A panel of the log that holds an edit: the correction panel beside the
// table, or the contact editor of a record.
export type LogPanel = 'correction' | 'editor' | null;

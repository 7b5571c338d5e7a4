// The work profiles as the work screen handles them: the belt's menu, the
// profile dialog, the question before a switch that would drop a changed
// entry, and the shortcuts and page events that reach them from anywhere.
import { useCallback, useEffect, useState, type MutableRefObject, type RefObject } from 'react';

import type { Run } from '../../bridge';
import type { PresetView } from '../../bridge/snapshot';
import { activatePresetRequest } from '../../bridge/work';
import { matchesShortcut, SHORTCUTS } from '../../components/shortcuts';
import { useLatest } from '../../hooks/latest';
import { useRun } from '../../hooks/shell';
import type { Operation } from '../../hooks/useOperation';
import { entryChanged, type Belt, type Entry, type Operating } from './workLogic';
import type { WorkScreenProps } from './props';

// The state alone: the entry's dirty flag reads whether the dialog is open.
export function useProfileState() {
  const [menuOpen, setMenuOpen] = useState(false);
  const [dialog, setDialog] = useState<{ id: string | null } | null>(null);
  const [switchTo, setSwitchTo] = useState<PresetView | null>(null);
  return { menuOpen, setMenuOpen, dialog, setDialog, switchTo, setSwitchTo };
}

export type ProfileState = ReturnType<typeof useProfileState>;

interface ProfileNeeds {
  entryRef: MutableRefObject<Entry>;
  beltRef: MutableRefObject<Belt>;
  referencesRef: RefObject<HTMLDivElement | null>;
  applyStation: (send: Run) => Promise<Operating>;
  forgetEchoes: () => void;
  focusCall: () => void;
  // The entry's error line says the switch's failure.
  perform: Operation<'busy'>['perform'];
}

export function useWorkProfiles(props: WorkScreenProps, profiles: ProfileState, needs: ProfileNeeds) {
  const { dialog, setMenuOpen, setDialog, setSwitchTo } = profiles;
  const { entryRef, beltRef, referencesRef, applyStation, forgetEchoes, focusCall, perform } = needs;
  const run = useRun();

  const chooseProfile = useCallback(
    async (preset: PresetView, confirmed = false) => {
      if (props.busy || dialog) return;
      if (props.activity?.id === preset.id) return;
      if (!confirmed && entryChanged(entryRef.current, beltRef.current.mode)) {
        setSwitchTo(preset);
        return;
      }
      await perform(async () => {
        await applyStation(run);
        forgetEchoes();
        await run(activatePresetRequest(preset.id), false);
        setSwitchTo(null);
        focusCall();
      });
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps -- forgetting the echoes is the same act on every render
    [props, run, dialog, applyStation, focusCall, perform],
  );

  // Shortcuts and page events that work on every screen.
  const state = useLatest({ chooseProfile, presets: props.presets, busy: props.busy, dialog, visible: props.visible });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      if (matchesShortcut(e, SHORTCUTS.station)) {
        e.preventDefault();
        if (!state.current.busy && !state.current.dialog) setMenuOpen((o) => !o);
      } else if (matchesShortcut(e, SHORTCUTS.references) && state.current.visible) {
        const first = referencesRef.current?.querySelector('input');
        if (first) {
          e.preventDefault();
          first.focus();
        }
      }
    };
    const onChoose = (e: Event) => {
      const preset = state.current.presets.find((p) => p.id === (e as CustomEvent).detail);
      if (preset) void state.current.chooseProfile(preset);
    };
    const onEdit = (e: Event) => {
      if (state.current.busy || state.current.dialog) return;
      const id = (e as CustomEvent).detail as string | null;
      setDialog({ id: state.current.presets.some((p) => p.id === id) ? id : null });
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('korvale-choose-profile', onChoose);
    window.addEventListener('korvale-edit-profile', onEdit);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('korvale-choose-profile', onChoose);
      window.removeEventListener('korvale-edit-profile', onEdit);
    };
  }, [referencesRef, setDialog, setMenuOpen, state]);

  return { chooseProfile };
}

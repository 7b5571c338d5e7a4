// The contact editor's state hook: the working copy and the texts typed for
// its time and frequency, the change marks against the base, which sections
// are open, the discard question and the submission.
import { useEffect, useMemo, useReducer, useRef, useState, type FormEvent } from 'react';
import { flushSync } from 'react-dom';

import { withContactDefaults, type Contact } from '../../../bridge';
import { useOperation } from '../../../hooks/useOperation';
import { translate } from '../../../i18n';
import { readStoredObject, writeStorage } from '../../../storage';
import { formatMhz, useVocabulary } from '../../shared/vocabulary';
import { readStart, startText, withFields } from '../editing';
import { contactChanges, factKey } from '../facts';
import type { ProgramInfo } from '../layout';
import type { QsoEditorProps } from './props';

export const SECTIONS_KEY = 'korvale.sections.v1';
export type Collapsible = 'more-fields' | 'station' | 'kept-fields';

// Unreadable content reads as all closed; a refused write only forgets.
const readSections = () => readStoredObject('local', SECTIONS_KEY) as Record<string, boolean>;

// A section is open when the operator left it open (stored) or the editor
// opened it for them (forced, not stored); a toggle by hand settles both.
interface Sections {
  stored: Record<string, boolean>;
  forced: ReadonlySet<Collapsible>;
}
type SectionAction = { type: 'force'; names: readonly Collapsible[] } | { type: 'toggled'; name: Collapsible; stored: Record<string, boolean> };

function sectionsReducer(state: Sections, action: SectionAction): Sections {
  switch (action.type) {
    case 'force':
      return { ...state, forced: new Set([...state.forced, ...action.names]) };
    case 'toggled': {
      const forced = new Set(state.forced);
      forced.delete(action.name);
      return { stored: action.stored, forced };
    }
  }
}

// Changes under these labels sit in the compact form's "more fields".
const MORE_LABELS = [
  'Kraj',
  'DXCC',
  'Strefa CQ',
  'Strefa ITU',
  'IOTA',
  'Stan / prowincja',
  'Powiat / hrabstwo',
  'Podemisja',
  'Propagacja',
  'Satelita',
];
const NO_PROGRAMS: readonly ProgramInfo[] = [];

export function useQsoEditor(props: QsoEditorProps) {
  const { focusField = true } = props;
  const programs = props.programs ?? NO_PROGRAMS;
  const vocabulary = useVocabulary();
  const start = useMemo(() => withContactDefaults(props.initial), [props.initial]);
  const [copy, setCopy] = useState<Contact>(() => structuredClone(start));
  const [timeText, setTimeText] = useState(() => startText(props.initial.start_utc));
  const [freqText, setFreqText] = useState(() => (props.initial.frequency_hz == null ? '' : formatMhz(props.initial.frequency_hz)));
  const [freqFocused, setFreqFocused] = useState(false);
  const saving = useOperation();
  const [discarding, setDiscarding] = useState(false);
  const [sections, dispatchSections] = useReducer(sectionsReducer, undefined, () => ({ stored: readSections(), forced: new Set<Collapsible>() }));
  const invalidSections = useRef(new Set<Collapsible>());
  const form = useRef<HTMLFormElement>(null);
  const timeInput = useRef<HTMLInputElement>(null);

  const changed = JSON.stringify(copy) !== JSON.stringify(start);
  const changes = useMemo(() => (props.base ? contactChanges(props.base, copy, programs) : []), [props.base, copy, programs]);
  const changedKeys = new Set(changes.map(factKey));
  const allowed = !props.base || changes.length > 0;

  const moreLabels = MORE_LABELS.map((l) => translate(l));
  const touchesMore = changes.some((c) => c.section === 'confirmations' || c.section === 'station' || moreLabels.includes(c.label));
  // Opens without being stored; closing it by hand is then the operator's.
  useEffect(() => {
    if (touchesMore) dispatchSections({ type: 'force', names: ['more-fields'] });
  }, [touchesMore]);

  const focusCall = () => form.current?.querySelector<HTMLInputElement>('input[name="call"]')?.focus();
  useEffect(() => {
    if (focusField) focusCall();
    else form.current?.focus({ preventScroll: true });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only when the editor opens
  }, []);

  // A time that matches the form but names no real instant fails as well.
  useEffect(() => {
    timeInput.current?.setCustomValidity(readStart(timeText) ? '' : translate('Data i czas UTC, np. 2026-09-17 21:01:00'));
  }, [timeText]);

  const leave = () => (changed ? setDiscarding(true) : props.onCancel());
  // Answered once, when the request arrives; leaving may close the editor
  // through the caller, which cannot happen during a render.
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- see above
    if (props.closeRequested) leave();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see above
  }, [props.closeRequested]);

  const keepEditing = () => {
    setDiscarding(false);
    props.onKeepEditing?.();
    requestAnimationFrame(focusCall);
  };

  const set = (patch: Partial<Contact>) => setCopy((c) => ({ ...c, ...patch }));
  const setFields = (patch: Record<string, string>) => setCopy((c) => withFields(c, patch));

  const isOpen = (name: Collapsible) => !!sections.stored[name] || sections.forced.has(name);
  const toggle = (name: Collapsible) => {
    const next = { ...sections.stored, [name]: !isOpen(name) };
    writeStorage('local', SECTIONS_KEY, JSON.stringify(next));
    dispatchSections({ type: 'toggled', name, stored: next });
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!allowed || props.busy || !form.current) return;
    invalidSections.current.clear();
    if (!form.current.checkValidity()) {
      const closed = [...invalidSections.current].filter((s) => !isOpen(s));
      if (closed.length) flushSync(() => dispatchSections({ type: 'force', names: closed }));
      form.current.reportValidity();
      return;
    }
    await saving.perform(() => props.onSave(copy));
  };

  return {
    vocabulary,
    start,
    copy,
    setCopy,
    set,
    setFields,
    timeText,
    setTimeText,
    freqText,
    setFreqText,
    freqFocused,
    setFreqFocused,
    error: saving.error,
    discarding,
    changed,
    changes,
    changedKeys,
    allowed,
    invalidSections,
    form,
    timeInput,
    leave,
    keepEditing,
    isOpen,
    toggle,
    submit,
  };
}

export type QsoEditorState = ReturnType<typeof useQsoEditor>;

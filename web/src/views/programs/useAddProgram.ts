// The add-program dialog's work on a file: reading it, signing a template,
// checking it against the log and installing it, and adding from the list.
import { useId, useRef, useState } from 'react';

import { saveProgramFile } from '../../bridge';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { PROGRAM_FILE_LIMIT, type Program, type ProgramWithResult, type PublishedIndexReply, type Report } from './programs';

export interface AddProgramDialogProps {
  busy: boolean;
  programs: readonly ProgramWithResult[];
  published: PublishedIndexReply;
  // Why the published list could not be read, or empty.
  publishedError?: string;
  error: string;
  onAddPublished: (file: string) => Promise<Program>;
  onError: (text: string) => void;
  onInstalled: (program: Program) => void;
  onClose: () => void;
}

export function useAddProgram(props: AddProgramDialogProps) {
  const { busy } = props;
  const run = useRun();
  const inputId = useId();
  const [text, setText] = useState('');
  const [name, setName] = useState('');
  const [fileError, setFileError] = useState('');
  const [notice, setNotice] = useState('');
  const [signedHere, setSignedHere] = useState(false);
  const [preview, setPreview] = useState<Report | null>(null);
  const { working, perform } = useOperation<'sign' | 'check' | 'add'>();
  // The published file being added.
  const { working: adding, perform: performAdding } = useOperation<string>();
  // Every pick, signing and check takes a number; an answer for an older
  // one, or after the dialog closed, is dropped.
  const sequence = useRef(0);
  const closed = useRef(false);
  const locked = busy || working !== null || adding !== null;
  const current = (mine: number) => !closed.current && mine === sequence.current;

  const close = () => {
    if (locked) return;
    closed.current = true;
    sequence.current++;
    props.onClose();
  };

  // The failures go to the dialog's error line, the parent's, and only while
  // their answer is still the current one.
  const report = (mine: number) => (text: string) => {
    if (current(mine)) props.onError(text);
  };

  const pick = async (file: File | undefined) => {
    const mine = ++sequence.current;
    setPreview(null);
    setText('');
    setName('');
    setFileError('');
    setNotice('');
    setSignedHere(false);
    props.onError('');
    if (!file) return;
    if (file.size > PROGRAM_FILE_LIMIT) {
      setFileError(translate('Plik jest za duży. Maksymalny rozmiar to 64 KiB.'));
      return;
    }
    try {
      const read = await file.text();
      if (!current(mine)) return;
      setText(read);
      setName(file.name);
    } catch {
      if (current(mine)) setFileError(translate('Nie udało się odczytać pliku.'));
    }
  };

  const check = async (source: string, mine: number) => {
    await perform(
      async () => {
        const reply = await run({ command: 'preview_program', text: source, station_callsign: '' }, false);
        if (current(mine)) setPreview(reply);
      },
      { kind: 'check', report: report(mine) },
    );
  };

  const sign = async () => {
    const mine = ++sequence.current;
    props.onError('');
    await perform(
      async () => {
        const reply = await run({ command: 'sign_program', text }, false);
        if (!current(mine)) return;
        setText(reply.text);
        setSignedHere(true);
        await check(reply.text, mine);
      },
      { kind: 'sign', report: report(mine) },
    );
  };

  const install = async () => {
    const mine = sequence.current;
    await perform(
      async () => {
        const installed = await run({ command: 'install_program', text, station_callsign: '' }, false);
        if (!current(mine)) return;
        closed.current = true;
        props.onInstalled(installed);
      },
      { kind: 'add', report: report(mine) },
    );
  };

  const save = async () => {
    await perform(
      async () => {
        const path = await saveProgramFile(text);
        if (path) setNotice(translate('Zapisano: {0}', { 0: path }));
        else if (signedHere)
          setNotice(
            translate('Podpisano kluczem autora tego komputera. Nowe wersje programu podpisuj na tym samym komputerze — wtedy zastąpią poprzednią.'),
          );
      },
      { idle: true, report: props.onError },
    );
  };

  const addPublished = async (file: string) => {
    await performAdding(() => props.onAddPublished(file), { kind: file, report: props.onError });
  };

  return {
    inputId,
    text,
    name,
    fileError,
    notice,
    signedHere,
    preview,
    working: working ?? '',
    adding,
    sequence,
    locked,
    close,
    pick,
    check,
    sign,
    install,
    save,
    addPublished,
  };
}

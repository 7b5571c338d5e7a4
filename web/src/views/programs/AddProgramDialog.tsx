// Adding a program: from the published list, or from a file that is signed
// here when it is an unsigned template, checked against the log and added.
import { useId, useRef, useState } from 'react';

import { errorText, saveProgramFile } from '../../bridge';
import { ModalDialog } from '../../components/ModalDialog';
import { useRun } from '../../hooks/shell';
import { formatNumber, translate } from '../../i18n';
import { ProgramAuthorFacts } from './ProgramAuthorFacts';
import { ProgramResultView } from './ProgramResult';
import {
  DOWNLOAD_SITE,
  hasUpdate,
  isUnsignedTemplate,
  KINDS,
  kindLabel,
  PROGRAM_FILE_LIMIT,
  publishedKind,
  type Report,
  type Program,
  type ProgramWithResult,
  type PublishedList,
} from './programs';

export interface AddProgramDialogProps {
  busy: boolean;
  programs: readonly ProgramWithResult[];
  published: PublishedList;
  // Why the published list could not be read, or empty.
  publishedError?: string;
  error: string;
  onAddPublished: (file: string) => Promise<Program>;
  onError: (text: string) => void;
  onInstalled: (program: Program) => void;
  onClose: () => void;
}

// eslint-disable-next-line max-lines-per-function -- not yet split into parts
export function AddProgramDialog(props: AddProgramDialogProps) {
  const { busy, published } = props;
  const run = useRun();
  const inputId = useId();
  const [text, setText] = useState('');
  const [name, setName] = useState('');
  const [fileError, setFileError] = useState('');
  const [notice, setNotice] = useState('');
  const [signedHere, setSignedHere] = useState(false);
  const [preview, setPreview] = useState<Report | null>(null);
  const [working, setWorking] = useState<'' | 'sign' | 'check' | 'add'>('');
  const [adding, setAdding] = useState<string | null>(null);
  // Every pick, signing and check takes a number; an answer for an older
  // one, or after the dialog closed, is dropped.
  const sequence = useRef(0);
  const closed = useRef(false);
  const locked = busy || working !== '' || adding !== null;
  const current = (mine: number) => !closed.current && mine === sequence.current;

  const close = () => {
    if (locked) return;
    closed.current = true;
    sequence.current++;
    props.onClose();
  };

  const fail = (e: unknown) => props.onError(errorText(e));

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
    setWorking('check');
    try {
      const reply = await run({ command: 'preview_program', text: source, station_callsign: '' }, false);
      if (current(mine)) setPreview(reply);
    } catch (e) {
      if (current(mine)) fail(e);
    } finally {
      if (current(mine)) setWorking('');
    }
  };

  const sign = async () => {
    const mine = ++sequence.current;
    setWorking('sign');
    props.onError('');
    try {
      const reply = await run({ command: 'sign_program', text }, false);
      if (!current(mine)) return;
      setText(reply.text);
      setSignedHere(true);
      await check(reply.text, mine);
    } catch (e) {
      if (current(mine)) {
        fail(e);
        setWorking('');
      }
    }
  };

  const install = async () => {
    const mine = sequence.current;
    setWorking('add');
    try {
      const installed = await run({ command: 'install_program', text, station_callsign: '' }, false);
      if (!current(mine)) return;
      setWorking('');
      closed.current = true;
      props.onInstalled(installed);
    } catch (e) {
      if (current(mine)) {
        fail(e);
        setWorking('');
      }
    }
  };

  const save = async () => {
    try {
      const path = await saveProgramFile(text);
      if (path) setNotice(translate('Zapisano: {0}', { 0: path }));
      else if (signedHere)
        setNotice(
          translate('Podpisano kluczem autora tego komputera. Nowe wersje programu podpisuj na tym samym komputerze — wtedy zastąpią poprzednią.'),
        );
    } catch (e) {
      fail(e);
    }
  };

  const addPublished = async (file: string) => {
    setAdding(file);
    try {
      await props.onAddPublished(file);
    } catch (e) {
      fail(e);
    } finally {
      setAdding(null);
    }
  };

  const template = text !== '' && !signedHere && isUnsignedTemplate(text);
  const previewProgram = preview?.program;
  const hasPublished = published.programs.length > 0;

  return (
    <ModalDialog title={translate('Dodaj program')} onClose={close} className="add-program-dialog">
      {props.error && (
        <p className="callout bad" role="alert">
          {props.error}
        </p>
      )}
      {!hasPublished && props.publishedError && (
        <p className="callout warn" role="status">
          {translate('Biblioteka programów na {0} nie odpowiada ({1}). Program dodasz z pliku poniżej, a zainstalowane działają dalej.', {
            0: DOWNLOAD_SITE,
            1: props.publishedError,
          })}
        </p>
      )}
      {hasPublished && (
        <section className="published-programs" aria-labelledby={`${inputId}-published`}>
          <h3 id={`${inputId}-published`}>
            {translate('Z')} {DOWNLOAD_SITE}
          </h3>
          {KINDS.map((kind) => {
            const entries = published.programs.filter((p) => publishedKind(p) === kind);
            if (entries.length === 0) return null;
            const toAdd = entries.filter((p) => p.installed === null);
            const offered = entries.filter((p) => p.installed === null || hasUpdate(p));
            const added = entries.filter((p) => p.installed !== null && !hasUpdate(p));
            return (
              <div key={kind} className="published-kind">
                <h4>
                  {kindLabel(kind)}{' '}
                  <span className="hint">
                    {toAdd.length > 0 ? translate('do dodania: {0}', { 0: formatNumber(toAdd.length) }) : translate('wszystkie dodane')}
                  </span>
                </h4>
                <ul>
                  {offered.map((p) => (
                    <li key={p.file}>
                      <span>{p.name}</span>{' '}
                      <button
                        type="button"
                        className={p.installed === null ? undefined : 'primary'}
                        disabled={locked}
                        onClick={() => void addPublished(p.file)}
                      >
                        {adding === p.file
                          ? translate('Dodawanie…')
                          : p.installed === null
                            ? translate('+ Dodaj')
                            : translate('Zaktualizuj do wersji {0}', { 0: p.version })}
                      </button>
                    </li>
                  ))}
                </ul>
                {added.length > 0 && (
                  <p className="hint">
                    ✓ {translate('Dodane:')} {added.map((p) => p.name).join(', ')}
                  </p>
                )}
              </div>
            );
          })}
        </section>
      )}
      <section className="program-file">
        {hasPublished && <h3>{translate('Z pliku')}</h3>}
        <p className="hint">
          {translate(
            'Wskaż plik programu: podpisany przez autora albo własny szablon, który podpiszesz tutaj. Nazwa, rola, referencje, zasady i profile eksportu pochodzą z jego definicji.',
          )}
        </p>
        <fieldset disabled={locked} className="program-file-group">
          <label htmlFor={inputId}>{translate('Plik programu (.yaml lub .json)')}</label>
          <input id={inputId} type="file" accept=".yaml,.yml,.json" onChange={(e) => void pick(e.currentTarget.files?.[0])} />
          {fileError && (
            <p className="callout bad" role="alert">
              {fileError}
            </p>
          )}
          {name && (
            <p className="hint">
              {translate('Wybrano:')} {name}
            </p>
          )}
          {template ? (
            <>
              <p className="callout warn">
                {translate(
                  'Ten plik nie ma podpisu — to szablon. Podpisz go kluczem autora tego komputera: program zadziała u Ciebie i u każdego, komu przekażesz podpisany plik.',
                )}
              </p>
              <button type="button" className="primary" onClick={() => void sign()}>
                {working === 'sign' ? translate('Podpisywanie…') : translate('Podpisz moim kluczem i sprawdź')}
              </button>
            </>
          ) : (
            !preview && (
              <button type="button" disabled={text.trim() === ''} onClick={() => void check(text, sequence.current)}>
                {translate('Sprawdź program')}
              </button>
            )
          )}
        </fieldset>
        {preview && previewProgram && (
          <section className="program-preview" aria-label={previewProgram.rules.name}>
            <h3>{previewProgram.rules.name}</h3>
            <ProgramAuthorFacts program={previewProgram} />
            <ProgramResultView result={preview} program={previewProgram} />
            {(preview.warnings ?? []).length > 0 && (
              <ul className="hint">
                {(preview.warnings ?? []).map((w, i) => (
                  <li key={i}>{w}</li>
                ))}
              </ul>
            )}
            <div className="actions">
              <button type="button" className="primary" disabled={locked} onClick={() => void install()}>
                {translate('Dodaj do dziennika')}
              </button>
              {signedHere && (
                <button type="button" disabled={locked} onClick={() => void save()}>
                  {translate('Zapisz podpisany plik…')}
                </button>
              )}
            </div>
          </section>
        )}
        {notice && (
          <p className="callout ok" role="status">
            {notice}
          </p>
        )}
      </section>
    </ModalDialog>
  );
}

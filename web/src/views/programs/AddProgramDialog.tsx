// Adding a program: from the published list, or from a file that is signed
// here when it is an unsigned template, checked against the log and added.
import { ModalDialog } from '../../components/ModalDialog';
import { formatNumber, translate } from '../../i18n';
import { ProgramAuthorFacts } from './ProgramAuthorFacts';
import { ProgramResultView } from './ProgramResult';
import { DOWNLOAD_SITE, hasUpdate, isUnsignedTemplate, KINDS, kindLabel, publishedKind, type PublishedIndexReply } from './programs';
import { useAddProgram, type AddProgramDialogProps } from './useAddProgram';

export function AddProgramDialog(props: AddProgramDialogProps) {
  const { published } = props;
  const dialog = useAddProgram(props);
  const hasPublished = published.programs.length > 0;

  return (
    <ModalDialog title={translate('Dodaj program')} onClose={dialog.close} className="add-program-dialog">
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
      {hasPublished && <PublishedPrograms published={published} dialog={dialog} />}
      <ProgramFile dialog={dialog} hasPublished={hasPublished} />
    </ModalDialog>
  );
}

type AddProgram = ReturnType<typeof useAddProgram>;

function PublishedPrograms({ published, dialog }: { published: PublishedIndexReply; dialog: AddProgram }) {
  const { inputId, locked, adding, addPublished } = dialog;
  return (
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
  );
}

// A program from a file: signed by its author, or a template signed here.
function ProgramFile({ dialog, hasPublished }: { dialog: AddProgram; hasPublished: boolean }) {
  const { inputId, text, name, fileError, notice, signedHere, preview, working, sequence, locked, pick, check, sign, install, save } = dialog;
  const template = text !== '' && !signedHere && isUnsignedTemplate(text);
  const previewProgram = preview?.program;
  return (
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
  );
}

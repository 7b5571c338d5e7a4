// The contact editor: a working copy of one contact, change marks against
// its base, the kept fields it has no inputs for, and the discard question.
// It sends nothing itself; the caller's onSave does. Its state lives in
// editor/useQsoEditor, its inputs in editor/inputs.
import { useId } from 'react';

import { translate } from '../../i18n';
import { fieldKit } from './editor/fields';
import { editorInputs } from './editor/inputs';
import type { QsoEditorProps } from './editor/props';
import { useQsoEditor, type Collapsible } from './editor/useQsoEditor';
import { changeSummary } from './facts';

export type { QsoEditorProps } from './editor/props';
export { SECTIONS_KEY } from './editor/useQsoEditor';

export function QsoEditor(props: QsoEditorProps) {
  const { compact = false } = props;
  const editor = useQsoEditor(props);
  const lists = useId();
  const kit = fieldKit(editor, compact);
  const { textField, collapsible, referenceSlot } = kit;
  const {
    callInput,
    reports,
    modeSelect,
    timeField,
    bandSelect,
    frequencyInput,
    submodeSelect,
    propagation,
    remoteDetails,
    notes,
    confirmations,
    station,
    keptSection,
    gridInput,
  } = editorInputs(editor, kit, props, lists);
  const { form, invalidSections, discarding, allowed, error, leave, keepEditing, submit } = editor;

  return (
    <form
      ref={form}
      noValidate
      tabIndex={-1}
      className={`qso-editor${compact ? ' compact' : ''}`}
      aria-label={props.title ?? translate('Edycja łączności')}
      onSubmit={(e) => void submit(e)}
      onInvalidCapture={(e) => {
        const section = (e.target as Element).closest<HTMLElement>('details[data-section]')?.dataset.section;
        if (section) invalidSections.current.add(section as Collapsible);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          if (discarding) keepEditing();
          else leave();
        } else if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
          e.preventDefault();
          if (allowed && !props.busy) form.current?.requestSubmit();
        }
      }}
    >
      <fieldset className="editor-body" disabled={props.busy}>
        {compact ? (
          <>
            <div className="edit-row first">
              {callInput}
              {reports}
              {modeSelect}
            </div>
            <div className="edit-row when">
              {timeField}
              {bandSelect}
              {frequencyInput}
            </div>
            <div className="edit-row">
              {textField('QTH', 'remote', 'QTH')}
              {gridInput}
              {textField('Imię', 'remote', 'NAME')}
            </div>
            {notes}
            {referenceSlot('remote')}
            {collapsible(
              'more-fields',
              translate('Więcej pól'),
              <>
                <div className="edit-grid">
                  {remoteDetails}
                  {submodeSelect}
                </div>
                {propagation}
                <h3 className="editor-heading">{translate('Potwierdzenia')}</h3>
                {confirmations}
              </>,
            )}
          </>
        ) : (
          <>
            <fieldset className="editor-section">
              <legend>{translate('Korespondent')}</legend>
              <div className="edit-grid">
                {callInput}
                {textField('Imię', 'remote', 'NAME')}
                {textField('QTH', 'remote', 'QTH')}
                {gridInput}
                {remoteDetails}
              </div>
              {referenceSlot('remote')}
            </fieldset>
            <fieldset className="editor-section">
              <legend>{translate('Łączność')}</legend>
              <div className="edit-grid">
                {timeField}
                {bandSelect}
                {modeSelect}
                {frequencyInput}
                {submodeSelect}
                {reports}
              </div>
              {propagation}
            </fieldset>
            <fieldset className="editor-section">
              <legend>{translate('Notatka')}</legend>
              {notes}
            </fieldset>
            <fieldset className="editor-section">
              <legend>{translate('Potwierdzenia')}</legend>
              {confirmations}
            </fieldset>
          </>
        )}
        {station}
        {keptSection}
        {error && (
          <p className="editor-error" role="alert">
            {error}
          </p>
        )}
        {props.beforeFooter}
        <EditorFooter editor={editor} props={props} />
      </fieldset>
    </form>
  );
}

// Save and cancel, the summary of the changes, or the question whether to let them go.
function EditorFooter({ editor, props }: { editor: ReturnType<typeof useQsoEditor>; props: QsoEditorProps }) {
  const { discarding, allowed, changes, leave, keepEditing } = editor;
  return (
    <footer className="editor-footer">
      {discarding ? (
        <>
          <span className="discard-question">{translate('Odrzucić zmiany?')}</span>
          <button type="button" autoFocus onClick={keepEditing}>
            {translate('Wróć do wpisu')}
          </button>
          <button type="button" className="danger" onClick={props.onCancel}>
            {translate('Odrzuć zmiany')}
          </button>
        </>
      ) : (
        <>
          {props.footerStart}
          {props.base && (
            <span className="change-status" role="status">
              {changes.length ? `Zmiany: ${changeSummary(changes)}` : translate('Brak zmian')}
            </span>
          )}
          <button type="button" onClick={leave}>
            {props.cancelLabel ?? translate('Anuluj')}
          </button>
          <button type="submit" className="primary" title="Ctrl+Enter" disabled={!allowed}>
            {props.busy ? translate('Zapisywanie…') : (props.saveLabel ?? translate('Zapisz zmiany'))}
          </button>
        </>
      )}
    </footer>
  );
}

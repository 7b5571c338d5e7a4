// The QSL file tab: saving signed files of the ticked contacts for the other
// station, and reading the file that station sent back. Its state belongs to
// the dialog, so a preview stays while another tab is looked at.
import { useId, useRef, useState } from 'react';

import { desktopRequest, saveQslFile, saveQslFolder, type QsoView, type Run } from '../../bridge';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import type { QslPreview, QslPreviewEntry } from '../../generated/records';
import { list, rowLine } from './forms';
import type { ConfirmationScope } from './props';
import {
  MAX_QSL_BYTES,
  acceptLabel,
  acceptedNotice,
  claimLine,
  preChoices,
  replyGroups,
  replyLabel,
  repeatedChoice,
  rowStations,
  saveFilesLabel,
  savedFileNotice,
  savedFilesNotice,
  selectedPairs,
  type QslChoices,
  type ReplyGroup,
} from './qslfile';

export interface QslFileState {
  busy: boolean;
  text: string;
  preview: QslPreview | null;
  choices: QslChoices;
  recognized: boolean;
  replies: ReplyGroup[];
  saveFile: (ids: string[]) => void;
  saveFolder: (ids: string[]) => void;
  load: (file: File) => void;
  choose: (digest: string, id: string) => void;
  recognize: (on: boolean) => void;
  accept: () => void;
}

// `report` sets the dialog's error and notice; every file action clears
// both when it starts.
export function useQslFile(run: Run, report: (error: string, notice: string) => void): QslFileState {
  const { busy, perform } = useOperation();
  const working = useRef(false);
  const [text, setText] = useState('');
  const [preview, setPreview] = useState<QslPreview | null>(null);
  const [choices, setChoices] = useState<QslChoices>({});
  const [recognized, setRecognized] = useState(false);
  const [replies, setReplies] = useState<ReplyGroup[]>([]);

  // One file action at a time; a second one while it runs is ignored.
  const guarded = async (action: () => Promise<string | undefined>) => {
    if (working.current) return;
    working.current = true;
    report('', '');
    await perform(
      async () => {
        const notice = await action();
        if (notice) report('', notice);
      },
      { report: (text) => report(text, '') },
    );
    working.current = false;
  };

  const saveFile = (ids: string[]) =>
    void guarded(async () => {
      const name = await saveQslFile(ids);
      return name ? savedFileNotice(name) : undefined;
    });

  const saveFolder = (ids: string[]) =>
    void guarded(async () => {
      const saved = await saveQslFolder(ids);
      return saved ? savedFilesNotice(list(saved.files).length) : undefined;
    });

  const load = (file: File) =>
    void guarded(async () => {
      setPreview(null);
      setText('');
      setReplies([]);
      setRecognized(false);
      setChoices({});
      if (file.size > MAX_QSL_BYTES) throw new Error(translate('Plik potwierdzeń przekracza 2 MiB.'));
      const content = await file.text();
      const shown = await desktopRequest({ command: 'preview_qsl', text: content });
      setText(content);
      setPreview(shown);
      setChoices(preChoices(shown.entries));
      return undefined;
    });

  const accept = () =>
    void guarded(async () => {
      if (!preview) return undefined;
      const selected = selectedPairs(preview.entries, choices);
      const confirmed = list<string>(await run({ command: 'accept_qsl', text, selected, recognize: recognized }, false));
      setReplies(replyGroups(confirmed, preview.entries));
      setPreview(null);
      setText('');
      setChoices({});
      setRecognized(false);
      return acceptedNotice(confirmed.length);
    });

  return {
    busy,
    text,
    preview,
    choices,
    recognized,
    replies,
    saveFile,
    saveFolder,
    load,
    choose: (digest, id) => setChoices((c) => ({ ...c, [digest]: id })),
    recognize: setRecognized,
    accept,
  };
}

export function QslFileTab(props: { rows: readonly QsoView[]; scope?: ConfirmationScope; state: QslFileState }) {
  const { rows, scope, state } = props;
  if (scope && 'filter' in scope.selection) {
    return <p className="hint">{translate('Plik QSL działa na łącznościach zaznaczonych na stronie, najwyżej 250 naraz — nie na całym filtrze.')}</p>;
  }
  const open = !!state.preview;
  const pending = state.replies.length > 0;
  return (
    <div className="qsl-file-tab">
      {rows.length > 0 && !open && !pending && <SendCard rows={rows} state={state} />}
      {rows.length === 0 && !scope && !open && !pending && (
        <p className="hint">{translate('Żeby zapisać plik QSL dla korespondenta, zaznacz jego łączności w Dzienniku i kliknij Potwierdzenia.')}</p>
      )}
      {pending && <Replies state={state} />}
      <ReceiveCard state={state} />
    </div>
  );
}

function SendCard({ rows, state }: { rows: readonly QsoView[]; state: QslFileState }) {
  const ids = rows.map((r) => r.id);
  const stations = rowStations(rows).length;
  const title = translate('Wyślij plik korespondentowi');
  return (
    <section className="panel qsl-file-card" aria-label={title}>
      <h3>{title}</h3>
      <p>{translate('Obie strony wymieniają pliki z korvalea. Po wczytaniu odpowiedzi zgodne QSO otrzymają potwierdzenie.')}</p>
      <div className="service-actions">
        {stations > 1 ? (
          <button type="button" className="primary" disabled={state.busy} onClick={() => state.saveFolder(ids)}>
            {saveFilesLabel(stations)}
          </button>
        ) : (
          <button type="button" className="primary" disabled={state.busy} onClick={() => state.saveFile(ids)}>
            {translate('Zapisz plik QSL…')}
          </button>
        )}
      </div>
    </section>
  );
}

function Replies({ state }: { state: QslFileState }) {
  return (
    <div className="service-actions qsl-replies">
      {state.replies.map((group) => (
        <button key={group.call} type="button" className="primary" disabled={state.busy} onClick={() => state.saveFile(group.ids)}>
          {replyLabel(state.replies, group)}
        </button>
      ))}
    </div>
  );
}

function ReceiveCard({ state }: { state: QslFileState }) {
  const input = useRef<HTMLInputElement>(null);
  const title = translate('Otrzymany plik');
  const pick = (files: FileList | null) => {
    const file = files?.[0];
    // Cleared so that picking the same file again reads it again.
    if (input.current) input.current.value = '';
    if (file) state.load(file);
  };
  return (
    <section className="panel qsl-file-card" aria-label={title}>
      <h3>{title}</h3>
      <input
        ref={input}
        type="file"
        className="visually-hidden"
        tabIndex={-1}
        accept=".qsl,application/json"
        aria-label={translate('Plik QSL od korespondenta')}
        onChange={(e) => pick(e.currentTarget.files)}
      />
      <div className="service-actions">
        <button type="button" disabled={state.busy} onClick={() => input.current?.click()}>
          {translate('Wczytaj plik QSL…')}
        </button>
      </div>
      {state.preview && <PreviewBody preview={state.preview} state={state} />}
    </section>
  );
}

function PreviewBody({ preview, state }: { preview: QslPreview; state: QslFileState }) {
  const pairs = selectedPairs(preview.entries, state.choices);
  const repeated = repeatedChoice(pairs);
  const blocked = state.busy || pairs.length === 0 || repeated || (!preview.known && !state.recognized);
  return (
    <div className="qsl-preview">
      <p>
        {translate('Nadawca:')} <strong>{preview.callsigns.join(', ')}</strong> ·{' '}
        {preview.known ? translate('rozpoznany podpis') : translate('nowy podpis')}
      </p>
      {!preview.known && (
        <label className="check">
          <input type="checkbox" checked={state.recognized} onChange={(e) => state.recognize(e.currentTarget.checked)} />
          {translate('Rozpoznaję nadawcę tego pliku i chcę przyjąć jego potwierdzenia.')}
        </label>
      )}
      <details className="qsl-identity">
        <summary>{translate('Podpis nadawcy')}</summary>
        <p className="mono">{preview.identity}</p>
        <p className="hint">
          {translate(
            'Podpis chroni treść pliku. Nie poświadcza prawa do znaku. Przy nowym podpisie sprawdź nadawcę kanałem, którym otrzymałeś plik.',
          )}
        </p>
      </details>
      <ul className="qsl-entries">
        {preview.entries.map((entry) => (
          <EntryItem key={entry.digest} entry={entry} chosen={state.choices[entry.digest] ?? ''} state={state} />
        ))}
      </ul>
      {repeated && (
        <p className="error" role="alert">
          {translate('Ten sam wpis wybrano kilka razy. Wybierz go tylko raz.')}
        </p>
      )}
      <div className="service-actions">
        <button type="button" className="primary" disabled={blocked} onClick={() => state.accept()}>
          {acceptLabel(pairs.length)}
        </button>
      </div>
    </div>
  );
}

function EntryItem({ entry, chosen, state }: { entry: QslPreviewEntry; chosen: string; state: QslFileState }) {
  const id = useId();
  return (
    <li>
      <span className="mono">{claimLine(entry.claim)}</span>
      {entry.candidates.length === 0 ? (
        <p className="hint">{translate('Brak zgodnego QSO w Twoim dzienniku. Sprawdź znak, czas, pasmo i emisję.')}</p>
      ) : (
        <div className="qsl-choice">
          <label htmlFor={id}>{translate('Twój wpis')}</label>
          <select id={id} value={chosen} disabled={state.busy} onChange={(e) => state.choose(entry.digest, e.currentTarget.value)}>
            <option value="">{entry.candidates.length > 1 ? translate('Wybierz właściwe QSO…') : translate('Pomiń')}</option>
            {entry.candidates.map((c) => (
              <option key={c.id} value={c.id}>
                {rowLine(c)}
              </option>
            ))}
          </select>
        </div>
      )}
    </li>
  );
}

// The first tile of the station belt: names the open logbook and lists the
// logbooks of this computer, to switch, rename, add and remove them.
import { useRef, useState, type FormEvent } from 'react';

import './logbooks.css';

import { addLogbook, deleteLogbook, listLogbooks, removeLogbookPlan, switchLogbook, type LogbookEntry, type LogbookSummary } from '../../bridge';
import { Icon } from '../../components/Icon';
import { useLatest } from '../../hooks/latest';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { useDismiss } from '../../hooks/useDismiss';
import { formatNumber, qsoCount, translate } from '../../i18n';

type Mode =
  { kind: 'list' } | { kind: 'rename'; value: string } | { kind: 'remove'; logbook: LogbookEntry; cost: LogbookSummary | null; typed: string };

export interface LogbookMenuProps {
  name: string;
  listener: boolean;
  busy: boolean;
  unsaved: boolean;
  list?: () => Promise<LogbookEntry[]>;
  choose?: (id: string) => Promise<void>;
  add?: () => Promise<void>;
  removal?: (id: string) => Promise<LogbookSummary>;
  remove?: (id: string, name: string) => Promise<unknown>;
}

export function LogbookMenu(props: LogbookMenuProps) {
  const run = useRun();
  const list = props.list ?? listLogbooks;
  const choose = props.choose ?? switchLogbook;
  const add = props.add ?? addLogbook;
  const removal = props.removal ?? removeLogbookPlan;
  const remove = props.remove ?? deleteLogbook;

  const [open, setOpen] = useState(false);
  const [mode, setMode] = useState<Mode>({ kind: 'list' });
  const [logbooks, setLogbooks] = useState<LogbookEntry[]>([]);
  const { busy: working, error, setError, perform: runWorking } = useOperation();
  const box = useRef<HTMLDivElement>(null);
  const tile = useRef<HTMLButtonElement>(null);
  const modeRef = useLatest(mode);

  const readList = () =>
    list().then(
      (l) => setLogbooks(l),
      () => setLogbooks([]),
    );

  const close = () => {
    setOpen(false);
    setMode({ kind: 'list' });
  };

  useDismiss(open, box, (how) => {
    close();
    if (how === 'escape') tile.current?.focus();
  });

  const toggle = () => {
    if (open) return close();
    setOpen(true);
    setMode({ kind: 'list' });
    setError('');
    void readList();
  };

  const startRemove = (logbook: LogbookEntry) => {
    setError('');
    setMode({ kind: 'remove', logbook, cost: null, typed: '' });
    // The cost is read beside the actions, and counts only while the same
    // logbook is still the one to remove.
    const asked = () => {
      const now = modeRef.current;
      return now.kind === 'remove' && now.logbook.id === logbook.id ? now : null;
    };
    void runWorking(
      async () => {
        const cost = await removal(logbook.id);
        const now = asked();
        if (now) setMode({ ...now, cost });
      },
      { idle: true, report: (text) => asked() && setError(text) },
    );
  };

  const rename = (e: FormEvent) => {
    e.preventDefault();
    if (mode.kind !== 'rename' || !mode.value.trim()) return;
    run({ command: 'rename_logbook', name: mode.value.trim() }).catch(() => {});
    close();
  };

  const confirmRemove = (e: FormEvent) => {
    e.preventDefault();
    if (mode.kind !== 'remove' || !mode.cost || mode.typed.trim() !== (mode.logbook.name ?? '')) return;
    const { logbook, typed } = mode;
    void runWorking(async () => {
      await remove(logbook.id, typed);
      await readList();
      setMode({ kind: 'list' });
    });
  };

  const label = translate('Dziennik: {0}', { 0: props.name });
  const others = logbooks.filter((l) => !l.active);

  return (
    <div
      className="logbook-menu"
      ref={box}
      onBlur={(e) => {
        if (open && e.relatedTarget && box.current && !box.current.contains(e.relatedTarget as Node)) close();
      }}
    >
      <button
        ref={tile}
        type="button"
        className={props.listener ? 'logbook-button listener' : 'logbook-button'}
        aria-label={label}
        title={label}
        aria-expanded={open}
        onClick={toggle}
      >
        <Icon name="book" />
        <span className="logbook-kind">{props.listener ? translate('Dziennik nasłuchowy') : translate('Dziennik')}</span>
        <span className="logbook-name">{props.name}</span>
        <Icon name="chevron" />
      </button>
      {open && (
        <div className="logbook-popup" role="dialog" aria-label={translate('Dzienniki na tym komputerze')}>
          {mode.kind === 'list' && (
            <>
              <h2>{translate('Dzienniki na tym komputerze')}</h2>
              <ul className="logbook-list">
                <li className="current">
                  <Icon name="check" /> <span>{props.name}</span> <span className="hint">{translate('otwarty')}</span>
                </li>
                {others.map((l) => (
                  <OtherLogbook
                    key={l.id}
                    logbook={l}
                    busy={props.busy || working}
                    unsaved={props.unsaved}
                    onChoose={() => void runWorking(() => choose(l.id))}
                    onRemove={() => startRemove(l)}
                  />
                ))}
              </ul>
              {props.unsaved && <UnsavedHint />}
              <div className="modal-actions">
                <button type="button" disabled={props.busy || working} onClick={() => setMode({ kind: 'rename', value: props.name })}>
                  {translate('Zmień nazwę')}
                </button>
                <button type="button" disabled={props.busy || working || props.unsaved} onClick={() => void runWorking(add)}>
                  {translate('Dodaj dziennik…')}
                </button>
              </div>
              <p className="hint">
                {others.length > 0
                  ? translate('Każdy dziennik ma własne urządzenia i synchronizację. Nic nie przechodzi między nimi.')
                  : translate('Masz jeden dziennik. Kolejny zakłada się wtedy, gdy dane należą do kogoś innego — na przykład dla stacji klubowej.')}
              </p>
            </>
          )}
          {mode.kind === 'rename' && <RenameForm mode={mode} busy={props.busy} onMode={setMode} onSubmit={rename} />}
          {mode.kind === 'remove' && (
            <RemoveForm mode={mode} busy={props.busy || working} checking={!mode.cost && !error} onMode={setMode} onSubmit={confirmRemove} />
          )}
          <p className="logbook-error" role="alert">
            {error}
          </p>
        </div>
      )}
    </div>
  );
}

// Why another logbook cannot be opened or added now.
function UnsavedHint() {
  return (
    <p className="hint warning">
      {translate(
        'Najpierw zapisz albo wyczyść wpis na ekranie Praca i zamknij edycję łączności lub profilu — przejście do innego dziennika by je porzuciło.',
      )}
    </p>
  );
}

// Another logbook of this computer: opening it, or removing it.
function OtherLogbook(props: { logbook: LogbookEntry; busy: boolean; unsaved: boolean; onChoose: () => void; onRemove: () => void }) {
  const { logbook: l, busy } = props;
  const nameless = !l.name;
  return (
    <li>
      <button type="button" className="quiet choose" disabled={busy || props.unsaved || nameless || !!l.unreadable} onClick={props.onChoose}>
        <span>{l.name ?? translate('Dziennik nieczytelny')}</span> <span className="hint">{translate('Otwórz')}</span>
      </button>
      <button
        type="button"
        className="quiet remove"
        aria-label={translate('Usuń dziennik {0}…', { 0: l.name ?? '' })}
        title={translate('Usuń dziennik {0}…', { 0: l.name ?? '' })}
        disabled={busy || nameless}
        onClick={props.onRemove}
      >
        <Icon name="trash" />
      </button>
    </li>
  );
}

function RenameForm(props: {
  mode: Extract<Mode, { kind: 'rename' }>;
  busy: boolean;
  onMode: (mode: Mode) => void;
  onSubmit: (e: FormEvent) => void;
}) {
  const { mode, busy, onMode, onSubmit } = props;
  return (
    <form onSubmit={onSubmit}>
      <label className="field">
        <span>{translate('Nazwa dziennika')}</span>
        <input autoFocus type="text" maxLength={64} value={mode.value} onChange={(e) => onMode({ kind: 'rename', value: e.target.value })} />
      </label>
      <p className="hint">{translate('Zmieni się na wszystkich urządzeniach tego dziennika.')}</p>
      <div className="modal-actions">
        <button type="button" onClick={() => onMode({ kind: 'list' })}>
          {translate('Anuluj')}
        </button>
        <button type="submit" className="primary" disabled={busy || !mode.value.trim()}>
          {translate('Zapisz')}
        </button>
      </div>
    </form>
  );
}

// Removing a logbook from this computer: what it costs, and its name typed to confirm.
function RemoveForm(props: {
  mode: Extract<Mode, { kind: 'remove' }>;
  busy: boolean;
  checking: boolean;
  onMode: (mode: Mode) => void;
  onSubmit: (e: FormEvent) => void;
}) {
  const { mode, busy, checking, onMode, onSubmit } = props;
  return (
    <form className="logbook-removal" onSubmit={onSubmit}>
      <h2>{translate('Usunięcie z tego komputera')}</h2>
      <p>
        <strong>{mode.logbook.name}</strong>
      </p>
      {checking && <p className="hint">{translate('Sprawdzanie…')}</p>}
      {mode.cost && <RemovalCost cost={mode.cost} />}
      <label className="field">
        <span>{translate('Wpisz nazwę dziennika, aby potwierdzić')}</span>
        <input autoFocus type="text" maxLength={64} value={mode.typed} onChange={(e) => onMode({ ...mode, typed: e.target.value })} />
      </label>
      <div className="modal-actions">
        <button type="button" onClick={() => onMode({ kind: 'list' })}>
          {translate('Anuluj')}
        </button>
        <button type="submit" className="danger" disabled={busy || !mode.cost || mode.typed.trim() !== (mode.logbook.name ?? '')}>
          {translate('Usuń z tego komputera')}
        </button>
      </div>
    </form>
  );
}

function RemovalCost(props: { cost: LogbookSummary }) {
  const { cost } = props;
  return (
    <ul className="removal-cost">
      <li>{translate('{0}, klucze i ustawienia tego dziennika znikną z tego komputera.', { 0: qsoCount(cost.contacts) })}</li>
      {cost.devices === 0 ? (
        <li className="warning">
          {translate(
            'To jedyne urządzenie tego dziennika: łączności przepadną bezpowrotnie. Jeśli chcesz je zachować, najpierw otwórz ten dziennik i wyeksportuj ADIF.',
          )}
        </li>
      ) : cost.elsewhere ? (
        <li>{translate('Dziennik zostaje na innych urządzeniach ({0}).', { 0: formatNumber(cost.devices) })}</li>
      ) : (
        <li className="warning">
          {translate(
            'Żadne inne urządzenie nie potwierdziło, że ma wszystko — część łączności może istnieć tylko tutaj. Najpierw otwórz ten dziennik i go zsynchronizuj.',
          )}
        </li>
      )}
      {cost.holds_key && cost.devices > 0 && (
        <li className="warning">
          {translate(
            'Ten komputer wpuszcza nowe urządzenia do tego dziennika. Po usunięciu zrobi to tylko komputer odtworzony z pakietu odzyskiwania.',
          )}
        </li>
      )}
    </ul>
  );
}

// The callbook directories of the settings screen: the connected ones in the
// order they are asked, with their password change, order and disconnect,
// and the free ones to connect. A password goes to the back end, which
// checks it with the directory before keeping it in the system's secure
// storage; the field is emptied after every attempt.
import { useEffect, useRef, useState, type FormEvent, type RefObject } from 'react';

import type { Snapshot } from '../../bridge/snapshot';
import { lookupAnswersForgotten } from '../../bridge/work';
import type { LookupProvider } from '../../generated/records';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { canSubmit, LOOKUP_PROVIDERS, providerName, splitProviders } from './lookupProviders';
import './services.css';

interface Editing {
  provider: string;
  change: boolean;
}

export function LookupProvidersPanel(props: { data: Snapshot; busy: boolean }) {
  const { data, busy } = props;
  const run = useRun();
  const { connected, free } = splitProviders(data.lookups ?? []);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const { busy: sending, perform } = useOperation();
  const [notice, setNotice] = useState('');
  const [warning, setWarning] = useState('');
  const userRef = useRef<HTMLInputElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!editing) return;
    (editing.change ? passwordRef : userRef).current?.focus();
  }, [editing]);

  const open = (provider: string, change: boolean) => {
    setEditing({ provider, change });
    setUsername(change ? (connected.find((c) => c.provider === provider)?.username ?? '') : '');
    setPassword('');
    setNotice('');
    setWarning('');
  };
  const close = () => {
    setEditing(null);
    setPassword('');
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!editing || !canSubmit(username, password)) return;
    const provider = editing.provider;
    const name = providerName(provider);
    setNotice('');
    setWarning('');
    void perform(
      async () => {
        await run({ command: 'set_lookup', provider: provider as LookupProvider, username: username.trim(), password, verify: true });
        setNotice(translate('Połączono z {0}.', { 0: name }));
        setEditing(null);
      },
      {
        report: (text) => setWarning(translate('Nie udało się połączyć z {0}: {1}', { 0: name, 1: text })),
        then: () => setPassword(''),
      },
    );
  };

  const disconnect = (provider: string) => {
    setNotice('');
    if (editing?.provider === provider) close();
    run({ command: 'clear_lookup', provider: provider as LookupProvider }).then(
      () => setNotice(translate('Odłączono {0}.', { 0: providerName(provider) })),
      () => {},
    );
  };
  const forget = () => {
    setNotice('');
    setWarning('');
    run({ command: 'clear_lookup_answers' }).then(
      () => {
        lookupAnswersForgotten();
        setNotice(translate('Zapamiętane odpowiedzi usunięte. Następne wyszukanie zapyta katalog.'));
      },
      () => {},
    );
  };
  const move = (provider: string, earlier: boolean) => {
    run({ command: 'move_lookup', provider: provider as LookupProvider, earlier }).catch(() => {});
  };

  const fields = { username, password, setUsername, setPassword, userRef, passwordRef };
  const form = editing && <LookupForm editing={editing} busy={busy || sending} sending={sending} {...fields} onSubmit={submit} onClose={close} />;

  return (
    <div className="lookup-providers">
      <p className="hint">
        {translate('Po wpisaniu znaku korespondenta program pyta te usługi o imię, QTH i lokator i uzupełnia')}{' '}
        <strong>{translate('tylko puste')}</strong> {translate('pola. Odpowiedzi zapamiętuje, więc działają też bez internetu.')}
      </p>
      {connected.length === 0 ? (
        <p className="hint">{translate('Nie połączono żadnej usługi — znaki nie są nigdzie wysyłane.')}</p>
      ) : (
        <>
          <h3>{translate('Połączone usługi')}</h3>
          <ul className="lookup-list" aria-label={translate('Połączone usługi')}>
            {connected.map((c, i) => (
              <ConnectedRow
                key={c.provider}
                lookup={c}
                first={i === 0}
                last={i === connected.length - 1}
                several={connected.length > 1}
                busy={busy}
                changing={editing?.provider === c.provider && editing.change}
                onMove={(earlier) => move(c.provider, earlier)}
                onChange={() => open(c.provider, true)}
                onDisconnect={() => disconnect(c.provider)}
              />
            ))}
          </ul>
          {connected.length > 1 && (
            <p className="hint">{translate('Katalogi są pytane równolegle. Pierwsza odpowiedź ma pierwszeństwo; druga uzupełnia braki.')}</p>
          )}
          {editing?.change && form}
        </>
      )}
      {free.length > 0 && (
        <>
          <h3>{translate('Usługi do połączenia')}</h3>
          <ul className="lookup-list" aria-label={translate('Usługi do połączenia')}>
            {free.map((p) => (
              <li key={p.id}>
                <span className="status-dot" aria-hidden="true" />
                <span className="lookup-name">{p.name}</span>
                <span className="lookup-state">{translate('Nie połączono')}</span>
                {!(editing && !editing.change && editing.provider === p.id) && (
                  <span className="lookup-actions">
                    <button type="button" disabled={busy} aria-label={translate('Połącz {0}', { 0: p.name })} onClick={() => open(p.id, false)}>
                      {translate('Połącz')}
                    </button>
                  </span>
                )}
              </li>
            ))}
          </ul>
          {editing && !editing.change && form}
        </>
      )}
      <LookupAnswers busy={busy} notice={notice} warning={warning} onForget={forget} />
    </div>
  );
}

// The remembered answers, and what the last action said.
function LookupAnswers({ busy, notice, warning, onForget }: { busy: boolean; notice: string; warning: string; onForget: () => void }) {
  return (
    <>
      <div className="lookup-answers">
        <p className="hint">{translate('Zapamiętane odpowiedzi zastępują katalog przez trzy dni, gdy ten nie odpowiada.')}</p>
        <button type="button" disabled={busy} onClick={onForget}>
          {translate('Usuń zapamiętane odpowiedzi')}
        </button>
      </div>
      {notice && (
        <p className="hint" role="status">
          {notice}
        </p>
      )}
      {warning && (
        <p className="warning" role="alert">
          {warning}
        </p>
      )}
    </>
  );
}
// The user name and password of one service, to connect it or change its password.
function LookupForm(props: {
  editing: Editing;
  busy: boolean;
  sending: boolean;
  username: string;
  password: string;
  setUsername: (value: string) => void;
  setPassword: (value: string) => void;
  userRef: RefObject<HTMLInputElement | null>;
  passwordRef: RefObject<HTMLInputElement | null>;
  onSubmit: (e: FormEvent) => void;
  onClose: () => void;
}) {
  const { editing, busy, sending, username, password, setUsername, setPassword, userRef, passwordRef, onSubmit, onClose } = props;
  return (
    <form className="lookup-form" onSubmit={onSubmit} aria-label={providerName(editing.provider)}>
      <fieldset disabled={busy}>
        <p className="hint">{LOOKUP_PROVIDERS.find((p) => p.id === editing.provider)?.note() ?? ''}</p>
        <label className="field">
          <span>{translate('Nazwa użytkownika')}</span>
          <input
            ref={userRef}
            value={username}
            maxLength={128}
            placeholder="SP5ABC"
            spellCheck={false}
            autoComplete="username"
            onChange={(e) => setUsername(e.target.value)}
          />
        </label>
        <label className="field">
          <span>{translate('Hasło')}</span>
          <input
            ref={passwordRef}
            type="password"
            value={password}
            maxLength={256}
            autoComplete="current-password"
            onChange={(e) => setPassword(e.target.value)}
          />
        </label>
        <div className="pairing-actions">
          <button type="button" onClick={onClose}>
            {translate('Anuluj')}
          </button>
          <button type="submit" className="primary" disabled={!canSubmit(username, password)}>
            {sending ? translate('Łączenie…') : editing.change ? translate('Zapisz hasło') : translate('Połącz')}
          </button>
        </div>
      </fieldset>
    </form>
  );
}

// A connected service: its account, its place in the order of asking, its password and disconnection.
function ConnectedRow(props: {
  lookup: ReturnType<typeof splitProviders>['connected'][number];
  first: boolean;
  last: boolean;
  several: boolean;
  busy: boolean;
  changing: boolean;
  onMove: (earlier: boolean) => void;
  onChange: () => void;
  onDisconnect: () => void;
}) {
  const { lookup: c, busy } = props;
  return (
    <li>
      <span className="status-dot ok" aria-hidden="true" />
      <span className="lookup-name">{providerName(c.provider)}</span>
      <span className="lookup-state">{translate('Połączono jako {0}', { 0: c.username })}</span>
      <span className="lookup-actions">
        {props.several && (
          <>
            <button
              type="button"
              disabled={busy || props.first}
              aria-label={translate('Pytaj wcześniej: {0}', { 0: providerName(c.provider) })}
              onClick={() => props.onMove(true)}
            >
              ↑
            </button>
            <button
              type="button"
              disabled={busy || props.last}
              aria-label={translate('Pytaj później: {0}', { 0: providerName(c.provider) })}
              onClick={() => props.onMove(false)}
            >
              ↓
            </button>
          </>
        )}
        <button type="button" disabled={busy || props.changing} onClick={props.onChange}>
          {translate('Zmień hasło')}
        </button>
        <button type="button" className="danger" disabled={busy} onClick={props.onDisconnect}>
          {translate('Odłącz')}
        </button>
      </span>
    </li>
  );
}

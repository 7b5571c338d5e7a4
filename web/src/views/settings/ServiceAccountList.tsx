// The account list the three confirmation services share, and the flow
// around it: the list read on mount and after every action, one form at a
// time, and every action run through the caller's runner with its failure
// shown as the section's error.
import { useCallback, useEffect, useRef, useState, type FormEvent, type ReactNode } from 'react';

import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { canSave, newAccountUser, type Editing } from './serviceAccounts';

export interface AccountRow {
  key: string;
  state: string;
}

export function ServiceAccountList(props: {
  label: string;
  rows: readonly AccountRow[];
  editing: Editing;
  locked: boolean;
  onOpen: (key: string) => void;
  onDisconnect: (key: string) => void;
  form: ReactNode;
}) {
  const { rows, editing, locked } = props;
  return (
    <>
      <ul className="account-list" aria-label={props.label}>
        {rows.length === 0 ? (
          <li>
            <span className="status-dot" aria-hidden="true" />
            <span className="account-state">{translate('Nie połączono')}</span>
            {editing === null && (
              <span className="account-actions">
                <button type="button" disabled={locked} onClick={() => props.onOpen('')}>
                  {translate('Połącz')}
                </button>
              </span>
            )}
          </li>
        ) : (
          rows.map((row) => (
            <li key={row.key}>
              <span className="status-dot ok" aria-hidden="true" />
              <span className="account-key mono">{row.key}</span>
              <span className="account-state">{row.state}</span>
              <span className="account-actions">
                <button type="button" disabled={locked || editing === row.key} onClick={() => props.onOpen(row.key)}>
                  {translate('Zmień')}
                </button>
                <button
                  type="button"
                  className="danger"
                  disabled={locked}
                  aria-label={`${translate('Odłącz')} ${row.key}`}
                  onClick={() => props.onDisconnect(row.key)}
                >
                  {translate('Odłącz')}
                </button>
              </span>
            </li>
          ))
        )}
      </ul>
      {editing === null && rows.length > 0 && (
        <button type="button" className="link service-add" disabled={locked} onClick={() => props.onOpen('')}>
          + {translate('Dodaj konto')}
        </button>
      )}
      {editing !== null && props.form}
    </>
  );
}

// The state of one service section. `load` reads the account list; `open`
// prepares the form (the user field filled with the key, or with the
// station callsign for a new account unless it has one); `act` runs one
// action and reads the list again.
export function useAccountSection<T>(props: {
  load: () => Promise<T[]>;
  keyOf: (account: T) => string;
  stationCall: string | null | undefined;
  busy: boolean;
}) {
  const { load, keyOf } = props;
  const [accounts, setAccounts] = useState<T[]>([]);
  const [editing, setEditing] = useState<Editing>(null);
  const [user, setUser] = useState('');
  const { busy: working, error, setError, perform } = useOperation();
  const [notice, setNotice] = useState('');
  const userRef = useRef<HTMLInputElement>(null);
  const secretRef = useRef<HTMLInputElement>(null);
  const [focus, setFocus] = useState(0);

  const reload = useCallback(
    () =>
      perform(
        async () => {
          const list = await load();
          setAccounts(Array.isArray(list) ? list : []);
        },
        { idle: true, keepError: true },
      ),
    [load, perform],
  );
  useEffect(() => {
    void reload();
  }, [reload]);

  const keys = accounts.map(keyOf);
  const stationCall = props.stationCall;

  useEffect(() => {
    if (focus === 0) return;
    (user ? secretRef : userRef).current?.focus();
    // Only a freshly opened form moves the focus.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focus]);

  const open = (key: string) => {
    setEditing(key);
    setUser(key || newAccountUser(stationCall, keys));
    setError('');
    setNotice('');
    setFocus((n) => n + 1);
  };
  const close = () => setEditing(null);

  // Runs one action; true when it succeeded. The list is read again under
  // the same busy flag, so nothing is offered against the old list.
  const act = (action: () => Promise<unknown>): Promise<boolean> => {
    setNotice('');
    return perform(action, { then: reload });
  };

  const disconnect = (key: string, action: () => Promise<unknown>) => {
    if (editing === key) close();
    void act(action);
  };

  return {
    accounts,
    keys,
    editing,
    user,
    setUser,
    working,
    locked: props.busy || working,
    error,
    setError,
    notice,
    setNotice,
    userRef,
    secretRef,
    open,
    close,
    act,
    perform,
    disconnect,
  };
}

export type AccountSection = ReturnType<typeof useAccountSection>;

// The key or password of an open form: emptied when the form opens or is
// cancelled and after every attempt. `save` sends it with the user trimmed
// and in upper case; success closes the form with `notice`.
export function useSecretSubmit(s: AccountSection, save: (user: string, secret: string) => Promise<unknown>, notice: (user: string) => string) {
  const [secret, setSecret] = useState('');
  const ready = !s.locked && canSave(s.user, secret);
  const open = (key: string) => {
    setSecret('');
    s.open(key);
  };
  const cancel = () => {
    setSecret('');
    s.close();
  };
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    const user = s.user.trim().toUpperCase();
    const ok = await s.act(() => save(user, secret));
    setSecret('');
    if (ok) {
      s.close();
      s.setNotice(notice(user));
    }
  };
  return { secret, setSecret, ready, open, cancel, submit };
}

export type SecretSubmit = ReturnType<typeof useSecretSubmit>;

export function SectionMessages(props: { error: string; notice: string; working?: string }) {
  return (
    <>
      {props.working && (
        <p className="hint" role="status">
          {props.working}
        </p>
      )}
      {props.notice && (
        <p className="hint" role="status">
          {props.notice}
        </p>
      )}
      {props.error && (
        <p className="warning" role="alert">
          {props.error}
        </p>
      )}
    </>
  );
}

// The confirmation services' sections of the settings: QRZ logbook keys,
// eQSL and LoTW accounts, and the TQSL program. Keys and passwords go to
// the back end, which keeps them in the system's secure storage; the page
// never keeps them and empties their fields after every attempt.
import { useEffect, useId, useState, type ReactNode, type RefObject } from 'react';

import { desktopRequest, pickTqsl } from '../../bridge';
import type { Snapshot } from '../../bridge/snapshot';
import { useRun } from '../../hooks/shell';
import { translate } from '../../i18n';
import { QRZ_LOGBOOK_SITE, QRZ_NAME } from '../shared/services';
import { upperCaseInput } from '../shared/upperCase';
import { canSaveTqsl, eqslState, isKnown, lotwState, tqslLine, tqslNotice, type TqslState } from './serviceAccounts';
import {
  SectionMessages,
  ServiceAccountList,
  useAccountSection,
  useSecretSubmit,
  type AccountSection,
  type SecretSubmit,
} from './ServiceAccountList';

export interface ServiceSectionProps {
  data: Snapshot;
  // The screen's busy flag, or a disconnected device.
  busy: boolean;
}

const loadQrz = () => desktopRequest({ command: 'qrz_accounts' });
const loadEqsl = () => desktopRequest({ command: 'eqsl_accounts' });
const loadLotw = () => desktopRequest({ command: 'lotw_accounts' });
const sameKey = (call: string) => call;
const userKey = (a: { user: string }) => a.user;

const stationCall = (data: Snapshot) => data.operating?.station_callsign;

export function QrzLogbookSettings(props: ServiceSectionProps) {
  const run = useRun();
  const s = useAccountSection({ load: loadQrz, keyOf: sameKey, stationCall: stationCall(props.data), busy: props.busy });
  const key = useSecretSubmit(
    s,
    (call, secret) => run({ command: 'set_qrz', call, key: secret }, false),
    (call) => translate('Połączono dziennik QRZ {0}.', { 0: call }),
  );

  const form = (
    <SecretForm
      label={QRZ_NAME}
      section={s}
      secret={key}
      userLabel={translate('Znak dziennika QRZ')}
      secretLabel={translate('Klucz Logbook API')}
      secretTip={`${translate('Na')} ${QRZ_LOGBOOK_SITE}${translate(
        ', w ustawieniach dziennika. Wymaga abonamentu QRZ XML lub wyższego. Znak z /P ma osobny dziennik i osobny klucz.',
      )}`}
      secretPlaceholder="XXXX-XXXX-XXXX-XXXX"
      submitLabel={isKnown(s.user, s.keys) ? translate('Zapisz nowy klucz') : `${translate('Połącz z')} ${QRZ_NAME}`}
    />
  );

  return (
    <div className="service-settings">
      <p className="hint">
        {translate('Wysyłanie łączności i pobieranie potwierdzeń: Dziennik → Potwierdzenia →')} {QRZ_NAME}.
      </p>
      <ServiceAccountList
        label={translate('Połączone dzienniki QRZ')}
        rows={s.accounts.map((call) => ({ key: call, state: translate('Połączony') }))}
        editing={s.editing}
        locked={s.locked}
        onOpen={key.open}
        onDisconnect={(call) => s.disconnect(call, () => run({ command: 'clear_qrz', call }, false))}
        form={form}
      />
      <SectionMessages error={s.error} notice={s.notice} working={s.working ? translate('Łączenie z QRZ…') : ''} />
    </div>
  );
}

export function EqslSettings(props: ServiceSectionProps) {
  const run = useRun();
  const s = useAccountSection({ load: loadEqsl, keyOf: userKey, stationCall: stationCall(props.data), busy: props.busy });
  const [nickname, setNickname] = useState('');
  const password = useSecretSubmit(
    s,
    (user, secret) => run({ command: 'set_eqsl', user, password: secret, nickname }, false),
    (user) => translate('Zapisano konto eQSL {0}. Hasło sprawdzi pierwsze wysłanie albo pobranie.', { 0: user }),
  );
  const open = (user: string) => {
    setNickname(s.accounts.find((a) => a.user === user)?.nickname ?? '');
    password.open(user);
  };

  const form = (
    <SecretForm
      label="eQSL"
      section={s}
      secret={password}
      userLabel={translate('Użytkownik eQSL')}
      userTip={translate('Zwykle Twój znak.')}
      secretLabel={translate('Hasło')}
      submitLabel={isKnown(s.user, s.keys) ? translate('Zapisz zmiany') : translate('Dodaj konto eQSL')}
    >
      <TextField
        label={translate('QTH nickname (opcjonalnie)')}
        tip={translate('Tylko gdy masz w eQSL kilka lokalizacji — inaczej eQSL dobierze ją sam.')}
        value={nickname}
        maxLength={64}
        onChange={setNickname}
      />
    </SecretForm>
  );

  return (
    <div className="service-settings">
      <p className="hint">{translate('Wysyłanie łączności i pobieranie potwierdzeń: Dziennik → Potwierdzenia → eQSL.')}</p>
      <ServiceAccountList
        label={translate('Konta eQSL')}
        rows={s.accounts.map((a) => ({ key: a.user, state: eqslState(a.nickname) }))}
        editing={s.editing}
        locked={s.locked}
        onOpen={open}
        onDisconnect={(user) => s.disconnect(user, () => run({ command: 'clear_eqsl', user }, false))}
        form={form}
      />
      <SectionMessages error={s.error} notice={s.notice} />
    </div>
  );
}

export function LotwSettings(props: ServiceSectionProps) {
  const run = useRun();
  const s = useAccountSection({ load: loadLotw, keyOf: userKey, stationCall: stationCall(props.data), busy: props.busy });
  const password = useSecretSubmit(
    s,
    (user, secret) => run({ command: 'set_lotw', user, password: secret }, false),
    (user) => translate('Zapisano konto LoTW {0}. Hasło sprawdzi pierwsze pobranie.', { 0: user }),
  );
  const [tqsl, setTqsl] = useState<TqslState | null>(null);
  const [path, setPath] = useState('');

  useEffect(() => {
    let gone = false;
    desktopRequest({ command: 'lotw_sending' }).then(
      (view) => {
        if (gone || typeof view?.chosen !== 'string') return;
        setTqsl({ found: view.tqsl || null, chosen: view.chosen });
        setPath(view.chosen);
      },
      () => {},
    );
    return () => {
      gone = true;
    };
  }, []);

  const savePath = async (chosen: string) => {
    let found: string | null = null;
    setPath(chosen);
    const ok = await s.act(async () => {
      await run({ command: 'set_tqsl', path: chosen }, false);
      const view = await desktopRequest({ command: 'lotw_sending' });
      found = view.tqsl || null;
      setTqsl({ found, chosen: view.chosen ?? chosen });
    });
    if (ok) s.setNotice(tqslNotice(found));
  };

  // The system dialog leaves the busy flag down; saving the path raises it.
  const choose = () =>
    s.perform(
      async () => {
        const picked = await pickTqsl();
        if (picked !== null) await savePath(picked);
      },
      { idle: true, keepError: true },
    );

  const form = (
    <SecretForm
      label="LoTW"
      section={s}
      secret={password}
      userLabel={translate('Login LoTW')}
      userTip={translate('Ten, którym logujesz się na stronie LoTW — zwykle Twój znak.')}
      secretLabel={translate('Hasło')}
      submitLabel={isKnown(s.user, s.keys) ? translate('Zapisz zmiany') : translate('Dodaj konto LoTW')}
    />
  );

  return (
    <div className="service-settings">
      <p className="hint">
        {translate('Pobieranie potwierdzeń i wysyłanie łączności: Dziennik → Potwierdzenia → LoTW. Wysyła je program TQSL od ARRL.')}
      </p>
      <ServiceAccountList
        label={translate('Konta LoTW')}
        rows={s.accounts.map((a) => ({ key: a.user, state: lotwState(a.since) }))}
        editing={s.editing}
        locked={s.locked}
        onOpen={password.open}
        onDisconnect={(user) => s.disconnect(user, () => run({ command: 'clear_lotw', user }, false))}
        form={form}
      />
      {tqsl && (
        <form
          className="service-form tqsl-form"
          aria-label="TQSL"
          onSubmit={(e) => {
            e.preventDefault();
            if (!s.locked && canSaveTqsl(path, tqsl.chosen)) void savePath(path.trim());
          }}
        >
          <p className="hint">{tqslLine(tqsl.found)}</p>
          <TextField
            label={translate('Program TQSL (puste — szukaj samemu)')}
            value={path}
            placeholder="/usr/bin/tqsl"
            disabled={s.locked}
            onChange={setPath}
          />
          <div className="service-form-actions">
            <button type="button" disabled={s.locked} onClick={() => void choose()}>
              {translate('Wybierz…')}
            </button>
            <button type="submit" disabled={s.locked || !canSaveTqsl(path, tqsl.chosen)}>
              {translate('Zapisz')}
            </button>
          </div>
        </form>
      )}
      <SectionMessages error={s.error} notice={s.notice} />
    </div>
  );
}

// The form of one account: its user (fixed while the account is changed),
// its key or password, what else the service keeps, and the buttons.
function SecretForm(props: {
  label: string;
  section: AccountSection;
  secret: SecretSubmit;
  userLabel: string;
  userTip?: string;
  secretLabel: string;
  secretTip?: string;
  secretPlaceholder?: string;
  submitLabel: string;
  children?: ReactNode;
}) {
  const { section: s, secret } = props;
  return (
    <form className="service-form" aria-label={props.label} onSubmit={secret.submit}>
      <fieldset disabled={s.locked}>
        <UserField label={props.userLabel} tip={props.userTip} value={s.user} fixed={!!s.editing} inputRef={s.userRef} onChange={s.setUser} />
        <SecretField
          label={props.secretLabel}
          tip={props.secretTip}
          value={secret.secret}
          placeholder={props.secretPlaceholder}
          inputRef={s.secretRef}
          onChange={secret.setSecret}
        />
        {props.children}
        <div className="service-form-actions">
          <button type="button" onClick={secret.cancel}>
            {translate('Anuluj')}
          </button>
          <button type="submit" className="primary" disabled={!secret.ready}>
            {props.submitLabel}
          </button>
        </div>
      </fieldset>
    </form>
  );
}

function Tip({ id, text }: { id: string; text?: string }) {
  return text ? (
    <span id={id} className="hint field-tip">
      {text}
    </span>
  ) : null;
}

// A callsign or user field: upper-cased as typed, fixed while its account
// is being changed.
function UserField({
  inputRef,
  ...props
}: {
  label: string;
  tip?: string;
  value: string;
  fixed: boolean;
  inputRef: RefObject<HTMLInputElement | null>;
  onChange: (v: string) => void;
}) {
  const id = useId();
  const tipId = `${id}-tip`;
  return (
    <div className="field">
      <label htmlFor={id}>{props.label}</label>
      <input
        id={id}
        ref={inputRef}
        value={props.value}
        required
        maxLength={32}
        placeholder="SP5ABC"
        spellCheck={false}
        autoComplete="username"
        disabled={props.fixed}
        aria-describedby={props.tip ? tipId : undefined}
        onChange={(e) => props.onChange(upperCaseInput(e))}
      />
      <Tip id={tipId} text={props.tip} />
    </div>
  );
}

function SecretField({
  inputRef,
  ...props
}: {
  label: string;
  tip?: string;
  value: string;
  placeholder?: string;
  inputRef: RefObject<HTMLInputElement | null>;
  onChange: (v: string) => void;
}) {
  const id = useId();
  const tipId = `${id}-tip`;
  return (
    <div className="field">
      <label htmlFor={id}>{props.label}</label>
      <input
        id={id}
        ref={inputRef}
        type="password"
        value={props.value}
        required
        maxLength={256}
        placeholder={props.placeholder}
        autoComplete="off"
        aria-describedby={props.tip ? tipId : undefined}
        onChange={(e) => props.onChange(e.target.value)}
      />
      <Tip id={tipId} text={props.tip} />
    </div>
  );
}

function TextField(props: {
  label: string;
  tip?: string;
  value: string;
  placeholder?: string;
  maxLength?: number;
  disabled?: boolean;
  onChange: (v: string) => void;
}) {
  const id = useId();
  const tipId = `${id}-tip`;
  return (
    <div className="field">
      <label htmlFor={id}>{props.label}</label>
      <input
        id={id}
        value={props.value}
        placeholder={props.placeholder}
        maxLength={props.maxLength}
        spellCheck={false}
        disabled={props.disabled}
        aria-describedby={props.tip ? tipId : undefined}
        onChange={(e) => props.onChange(e.target.value)}
      />
      <Tip id={tipId} text={props.tip} />
    </div>
  );
}

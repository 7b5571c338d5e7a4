// Pairing, on both sides: the host shows a code for a while and finally
// admits or refuses the joiner; the joiner finds a host (or takes an
// invitation) and sends the code. The exchange itself runs in the back end.
import { useEffect, useState, type FormEvent } from 'react';
import { QRCodeSVG } from 'qrcode.react';

import { openInviteMail, type Run } from '../../bridge';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import type { Snapshot } from '../../bridge/snapshot';
import { translate } from '../../i18n';
import { CopyButton } from './CopyButton';
import { TicketInvitation, TicketJoin } from './TicketInvitation';
import { pairingUri } from './standing';
import { usePairingSearch } from './usePairingSearch';

export interface PairingPanelProps {
  data: Snapshot;
  busy: boolean;
}

export function PairingPanel(props: PairingPanelProps) {
  return props.data.collection ? <HostSide {...props} /> : <JoinerSide {...props} />;
}

// Seconds left of the open window, counted here from each pairing record a
// snapshot brings.
function useCountdown(key: object | null, seconds: number | null): number | null {
  const [left, setLeft] = useState<{ key: object | null; seconds: number } | null>(null);
  useEffect(() => {
    if (seconds == null) return;
    const deadline = Date.now() + seconds * 1000;
    const timer = setInterval(() => setLeft({ key, seconds: Math.max(0, Math.ceil((deadline - Date.now()) / 1000)) }), 1000);
    return () => clearInterval(timer);
  }, [key, seconds]);
  if (seconds == null) return null;
  return left?.key === key ? left.seconds : seconds;
}

function HostSide({ data, busy }: PairingPanelProps) {
  const run = useRun();
  const pairing = data.pairing;
  const pending = pairing?.pending ?? null;
  const open = pairing?.open_seconds != null;
  const remaining = useCountdown(pairing ?? null, pending ? null : (pairing?.open_seconds ?? null));
  const mail = useOperation();
  const send = (request: Parameters<Run>[0]) => void run(request).catch(() => {});

  let body;
  if (!data.can_invite) {
    body = <p className="hint">{translate('Dodawanie urządzeń rozpocznij na komputerze, na którym utworzono dziennik.')}</p>;
  } else if (pending) {
    body = (
      <>
        <p>
          <strong>{pending.device?.name}</strong> {translate('podało poprawny kod i prosi o dostęp do dziennika.')}
        </p>
        <p className="hint">{translate('Dodanie da mu dostęp do dziennika i możliwość edycji wpisów.')}</p>
        <div className="pairing-actions">
          <button type="button" disabled={busy} onClick={() => send({ command: 'answer_pairing', accept: false })}>
            {translate('Odrzuć')}
          </button>
          <button type="button" className="primary" disabled={busy} onClick={() => send({ command: 'answer_pairing', accept: true })}>
            {translate('Dodaj to urządzenie')}
          </button>
        </div>
      </>
    );
  } else if (open && (pairing.attempts_remaining === 0 || remaining === 0)) {
    body = (
      <>
        <p className="warning">
          {remaining === 0 ? translate('Kod wygasł. Pokaż nowy, aby dokończyć parowanie.') : translate('Wykorzystano limit prób. Pokaż nowy kod.')}
        </p>
        <div className="pairing-actions">
          <button type="button" className="primary" disabled={busy} onClick={() => send({ command: 'open_pairing' })}>
            {translate('Pokaż nowy kod')}
          </button>
          <button type="button" disabled={busy} onClick={() => send({ command: 'close_pairing' })}>
            {translate('Anuluj parowanie')}
          </button>
        </div>
      </>
    );
  } else if (open) {
    const code = pairing.code ?? '';
    const addresses = pairing.addresses ?? [];
    const seconds = remaining ?? 0;
    body = (
      <>
        <p>
          {translate('Na drugim urządzeniu wybierz')} <strong>{data.device?.name}</strong> {translate('i wpisz ten kod:')}
        </p>
        <ol className="pairing-steps" aria-label={translate('Etapy parowania')}>
          <li aria-current="step">{translate('Wpisz kod')}</li>
          <li>{translate('Zatwierdź tutaj')}</li>
        </ol>
        <p className="pairing-code mono" role="group" aria-label={translate('Kod parowania')}>
          {code}
        </p>
        {code && addresses.length > 0 && (
          <details className="pairing-qr" open>
            <summary>{translate('Kod QR dla telefonu')}</summary>
            <QRCodeSVG
              value={pairingUri(code, data.device?.name ?? '', addresses)}
              size={200}
              marginSize={4}
              level="L"
              fgColor="#000000"
              bgColor="#FFFFFF"
              minVersion={1}
              title={translate('Kod parowania w formie QR')}
            />
            <p className="hint">{translate('Zeskanuj w korvalecie na telefonie: kod i adres tego komputera naraz.')}</p>
          </details>
        )}
        <p className="hint">
          {seconds > 0
            ? translate('Ważny jeszcze {0} min {1} s. Potem zatwierdzisz urządzenie tutaj.', {
                0: Math.floor(seconds / 60),
                1: seconds % 60,
              })
            : translate('Kod wygasł.')}
        </p>
        <h3>{translate('Przez Internet')}</h3>
        {data.p2p_address ? (
          <>
            <p className="hint">{translate('Wyślij zaproszenie e-mailem, a kod podaj inną drogą — np. przez telefon.')}</p>
            <div className="pairing-actions">
              <CopyButton text={data.p2p_address} label={translate('Kopiuj zaproszenie')} done={translate('Skopiowano')} />
              <button type="button" onClick={() => void mail.perform(() => openInviteMail(data.p2p_address ?? '', data.logbook))}>
                {translate('E-mail')}
              </button>
            </div>
            {mail.error && <p className="warning">{mail.error}</p>}
          </>
        ) : (
          <p className="hint">{translate('Żeby zaprosić komputer spoza tej sieci, włącz Internet w synchronizacji.')}</p>
        )}
        <div className="pairing-actions">
          <button type="button" disabled={busy} onClick={() => send({ command: 'close_pairing' })}>
            {translate('Anuluj parowanie')}
          </button>
        </div>
      </>
    );
  } else {
    body = (
      <>
        <p className="hint">{translate('Otwórz korvale na drugim urządzeniu — w tej samej sieci albo przez Internet.')}</p>
        <button type="button" className="primary" disabled={busy} onClick={() => send({ command: 'open_pairing' })}>
          {translate('Pokaż kod parowania')}
        </button>
      </>
    );
  }
  return (
    <section className="panel pairing-panel" aria-labelledby="pairing-heading">
      <h2 id="pairing-heading">{translate('Dodaj urządzenie')}</h2>
      {body}
      {data.can_invite && !pending && <TicketInvitation busy={busy} />}
      <Failure text={pairing?.failed ?? null} />
    </section>
  );
}

export function askingText(asking: string): string {
  return asking === 'connecting'
    ? translate('Sprawdzam kod i łączę z drugim urządzeniem…')
    : translate('Kod poprawny. Zatwierdź dodanie tego urządzenia na komputerze z dziennikiem.');
}

const digitsOnly = (text: string) => text.replace(/\D/g, '').slice(0, 8);
const isCode = (code: string) => /^\d{8}$/.test(code);

function CodeField(props: { label: string; value: string; onChange: (v: string) => void; disabled: boolean }) {
  return (
    <label className="field">
      <span>{props.label}</span>
      <input
        className="mono"
        inputMode="numeric"
        autoComplete="off"
        maxLength={8}
        pattern="\d{8}"
        value={props.value}
        disabled={props.disabled}
        onChange={(e) => props.onChange(digitsOnly(e.target.value))}
      />
    </label>
  );
}

function JoinerSide({ data, busy }: PairingPanelProps) {
  const run = useRun();
  const asking = data.pairing?.asking ?? null;
  const search = usePairingSearch(!data.collection && asking == null, run);
  const [chosen, setChosen] = useState('');
  const [code, setCode] = useState('');
  const [invitation, setInvitation] = useState('');
  const [internetCode, setInternetCode] = useState('');
  const hosts = search.hosts;
  const picked = chosen || (hosts.length === 1 ? hosts[0].address : '');
  const pickedListed = hosts.some((h) => h.address === picked);

  const pairWith = (address: string, withCode: string) => void run({ command: 'request_pairing', address, code: withCode }).catch(() => {});
  const submitLocal = (e: FormEvent) => {
    e.preventDefault();
    if (busy || !isCode(code) || !pickedListed) return;
    setCode('');
    pairWith(picked, code);
  };
  const submitInternet = (e: FormEvent) => {
    e.preventDefault();
    if (busy || !isCode(internetCode) || !invitation.trim()) return;
    setInternetCode('');
    pairWith(invitation.trim(), internetCode);
  };

  return (
    <section className="panel pairing-panel" aria-labelledby="pairing-heading">
      <h2 id="pairing-heading">{translate('Dołącz do dziennika')}</h2>
      <p>
        {translate('To urządzenie:')} <strong>{data.device?.name}</strong>
      </p>
      {asking ? (
        <p role="status" className="pairing-asking">
          {askingText(asking)}
        </p>
      ) : (
        <>
          <p>
            {translate('Na komputerze z dziennikiem otwórz Urządzenia i wybierz')} <strong>{translate('Pokaż kod parowania')}</strong>.
          </p>
          <p className="hint">{translate('Urządzenia w tej samej sieci pojawią się poniżej.')}</p>
          {hosts.length === 0 && (
            <p className="hint" role="status">
              {search.searching
                ? translate('Szukam urządzeń…')
                : translate('Nie znaleziono urządzeń. Sprawdź, czy kod jest widoczny na drugim komputerze i czy oba są w tej samej sieci.')}
            </p>
          )}
          {hosts.length > 0 && (
            <form className="pairing-form" onSubmit={submitLocal}>
              <label className="field">
                <span>{translate('Komputer z dziennikiem')}</span>
                <select value={picked} onChange={(e) => setChosen(e.target.value)}>
                  <option value="" disabled>
                    {translate('Wybierz urządzenie')}
                  </option>
                  {hosts.map((h) => (
                    <option key={h.address} value={h.address}>
                      {h.name}
                    </option>
                  ))}
                </select>
              </label>
              <CodeField label={translate('Kod z drugiego urządzenia')} value={code} onChange={setCode} disabled={false} />
              <button type="submit" className="primary" disabled={busy || !isCode(code) || !pickedListed}>
                {translate('Połącz urządzenia')}
              </button>
            </form>
          )}
          <details className="pairing-internet">
            <summary>{translate('Przez Internet')}</summary>
            <form className="pairing-form" onSubmit={submitInternet}>
              <label className="field">
                <span>{translate('Zaproszenie')}</span>
                <textarea rows={3} spellCheck={false} value={invitation} onChange={(e) => setInvitation(e.target.value)} />
              </label>
              <CodeField label={translate('Kod parowania')} value={internetCode} onChange={setInternetCode} disabled={false} />
              <button type="submit" className="primary" disabled={busy || !isCode(internetCode) || !invitation.trim()}>
                {translate('Połącz przez Internet')}
              </button>
            </form>
          </details>
          <TicketJoin busy={busy} />
        </>
      )}
      {search.error ? (
        <p className="warning">{translate('Nie udało się wyszukać urządzeń. Sprawdź połączenie z siecią i zaporę.')}</p>
      ) : (
        <Failure text={data.pairing?.failed ?? null} />
      )}
    </section>
  );
}

function Failure(props: { text: string | null }) {
  return props.text ? <p className="warning">{props.text}</p> : null;
}

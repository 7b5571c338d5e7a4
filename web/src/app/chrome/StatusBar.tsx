// The status bar: the UTC clock, the shortcut hints, the notices, the sync
// state and the confirmation services' queues.
import { useEffect, useRef, useState } from 'react';

import { desktopRequest } from '../../bridge';
import type { Snapshot, UpdateStatus } from '../../bridge/snapshot';
import { deviceStanding, isUpToDate, lastSyncText, peersOf, replacedDevices, syncFailed, syncPreferencesOf } from '../../views/devices/standing';
import { Icon } from '../../components/Icon';
import { KeyHint } from '../../components/KeyHint';
import type { Screen } from '../screens';
import { SHORTCUTS } from '../../components/shortcuts';
import { useDebouncedRequest } from '../../hooks/useDebouncedRequest';
import { useRun } from '../../hooks/shell';
import { useDismiss } from '../../hooks/useDismiss';
import { numberLocale, translate } from '../../i18n';

export function UtcClock() {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = setInterval(() => setNow(new Date()), 1000);
    return () => clearInterval(timer);
  }, []);
  const time = new Intl.DateTimeFormat(numberLocale(), {
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hourCycle: 'h23',
    timeZone: 'UTC',
  }).format(now);
  return <span className="status-clock mono">{`${time} UTC`}</span>;
}

export function syncLabel(snapshot: Snapshot | null, syncing: boolean, revoked: boolean): { label: string; tone: string } {
  const peers = peersOf(snapshot);
  const prefs = syncPreferencesOf(snapshot);
  const replaced = replacedDevices(snapshot?.devices ?? []);
  const live = peers.filter((p) => !replaced.has(p.device.id));
  if (revoked) return { label: translate('Urządzenie odłączone'), tone: 'muted' };
  if (syncing) return { label: translate('Synchronizowanie…'), tone: 'busy' };
  if (peers.length === 0) return { label: translate('Zapis na tym komputerze'), tone: 'muted' };
  if (!prefs.lan && !prefs.internet) return { label: translate('Synchronizacja wyłączona'), tone: 'muted' };
  const current = live.filter((p) => isUpToDate(p.sync)).length;
  if (current === live.length) return { label: translate('Wszystkie urządzenia aktualne'), tone: 'ok' };
  return { label: translate('Aktualne: {0} z {1}', { 0: current, 1: live.length }), tone: 'amber' };
}

function SyncIndicator(props: {
  snapshot: Snapshot | null;
  syncing: boolean;
  revoked: boolean;
  canSync: boolean;
  onSync: () => void;
  onNavigate: (s: Screen) => void;
}) {
  const run = useRun();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const { label, tone } = syncLabel(props.snapshot, props.syncing, props.revoked);
  const prefs = syncPreferencesOf(props.snapshot);
  const peers = peersOf(props.snapshot);
  const replaced = replacedDevices(props.snapshot?.devices ?? []);
  const routesOff = !prefs.lan && !prefs.internet;

  useDismiss(open, box, () => setOpen(false));

  const ignore = () => {};
  const go = (s: Screen) => {
    setOpen(false);
    props.onNavigate(s);
  };
  const toggle = (name: string, label: string, description: string, checked: boolean, disabled: boolean, change: (v: boolean) => void) => (
    <label className="switch" key={name}>
      <input type="checkbox" role="switch" checked={checked} disabled={disabled} onChange={(e) => change(e.target.checked)} />
      <span>
        <strong>{label}</strong>
        <span className="hint">{description}</span>
      </span>
    </label>
  );

  return (
    <div className="sync-indicator" ref={box}>
      <button
        type="button"
        className={`status-chip sync ${tone}`}
        aria-label={translate('Synchronizacja: {0}', { 0: label })}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <Icon name="sync" className={tone === 'busy' ? 'icon spin' : 'icon'} />
        {label}
      </button>
      {open && (
        <div className="sync-panel" role="dialog" aria-label={translate('Synchronizacja')}>
          <p>
            <strong>{label}</strong>
          </p>
          <button
            type="button"
            className="primary"
            disabled={!props.canSync || props.syncing || props.revoked || routesOff || peers.length === 0}
            onClick={props.onSync}
          >
            {props.syncing ? translate('Synchronizowanie…') : translate('Synchronizuj teraz')}
          </button>
          {peers.length > 0 && (
            <ul className="sync-peers">
              {peers.map((p) => {
                const old = replaced.has(p.device.id);
                const standing = deviceStanding(p.sync, false, p.revoked);
                return (
                  <li key={p.device.id}>
                    <span>{p.device.name}</span>{' '}
                    <span className={`badge ${old ? 'quiet' : standing.tone}`}>{old ? translate('Zastąpione') : standing.text}</span>
                    <div className="hint">
                      {old ? translate('Stara pozycja — odłącz ją w Urządzeniach') : lastSyncText(p.sync)}
                      {!old && syncFailed(p.sync) && ` · ${translate('nie odpowiada')}`}
                    </div>
                  </li>
                );
              })}
            </ul>
          )}
          {toggle(
            'auto',
            translate('Synchronizuj automatycznie'),
            translate('Zmiany wysyłane same, gdy urządzenie jest osiągalne'),
            prefs.enabled,
            routesOff || props.revoked,
            (enabled) => run({ command: 'set_sync_preferences', preferences: { ...prefs, enabled } }).catch(ignore),
          )}
          {toggle('lan', translate('Sieć lokalna'), translate('Wi-Fi lub kabel, w tej samej sieci'), prefs.lan, props.revoked, (lan) =>
            run({ command: 'network', lan, internet: prefs.internet }).catch(ignore),
          )}
          {toggle('internet', translate('Internet'), translate('Z dowolnego miejsca, szyfrowane'), prefs.internet, props.revoked, (internet) =>
            run({ command: 'network', lan: prefs.lan, internet }).catch(ignore),
          )}
          <p className="sync-links">
            <button type="button" className="link" onClick={() => go('devices')}>
              {translate('Urządzenia i parowanie')}
            </button>
            <button type="button" className="link" onClick={() => go('settings')}>
              {translate('Ustawienia sieci')}
            </button>
          </p>
        </div>
      )}
    </div>
  );
}

interface Queue {
  service: string;
  waiting: number;
}

type Reply = Record<string, unknown> | unknown[] | null;

// A service's queue is asked for only once it has an account: without one
// the chip leaves it out, and reading a large log's queue would take the
// cores from the screen the operator is looking at.
export async function loadConfirmationQueues(): Promise<Queue[]> {
  const ask = (command: 'lotw_accounts' | 'lotw_sending' | 'eqsl_accounts' | 'eqsl_waiting' | 'qrz_accounts' | 'qrz_waiting') =>
    desktopRequest({ command }).catch(() => null) as Promise<Reply>;
  const hasAccounts = (r: Reply) => Array.isArray(r) && r.length > 0;
  const waitingOf = (r: Reply) => (r && !Array.isArray(r) && typeof r.waiting === 'number' ? r.waiting : 0);
  const lotwWaiting = (r: Reply) => {
    const calls = r && !Array.isArray(r) && Array.isArray(r.calls) ? r.calls : [];
    return calls.reduce((n: number, c: { waiting?: number }) => n + (c?.waiting ?? 0), 0);
  };
  const services = [
    { service: 'LoTW', accounts: ask('lotw_accounts'), queue: () => ask('lotw_sending'), waiting: lotwWaiting },
    { service: 'eQSL', accounts: ask('eqsl_accounts'), queue: () => ask('eqsl_waiting'), waiting: waitingOf },
    { service: 'QRZ', accounts: ask('qrz_accounts'), queue: () => ask('qrz_waiting'), waiting: waitingOf },
  ];
  const queues = await Promise.all(
    services.map(async ({ service, accounts, queue, waiting }) =>
      hasAccounts(await accounts) ? { service, waiting: waiting(await queue()) } : null,
    ),
  );
  return queues.filter((q): q is Queue => q !== null);
}

function ConfirmationsChip(props: { version: number; onOpen: () => void }) {
  const [queues, setQueues] = useState<Queue[]>([]);
  useDebouncedRequest({ active: true, key: String(props.version), wait: 1500, ask: loadConfirmationQueues, onAnswer: setQueues });
  if (queues.length === 0) return null;
  const waiting = queues.filter((q) => q.waiting > 0);
  const text =
    waiting.length > 0
      ? waiting.map((q) => translate('{0}: {1} do wysłania', { 0: q.service, 1: q.waiting })).join(' · ')
      : translate('{0} zsynchronizowane', { 0: queues.map((q) => q.service).join(' · ') });
  return (
    <button
      type="button"
      className={waiting.length > 0 ? 'status-chip waiting' : 'status-chip'}
      title={translate('Potwierdzenia')}
      onClick={props.onOpen}
    >
      {text}
    </button>
  );
}

export function StatusBar(props: {
  snapshot: Snapshot | null;
  busy: boolean;
  syncing: boolean;
  revoked: boolean;
  version: number;
  updateStatus: UpdateStatus | null;
  releasesWaiting: boolean;
  onWhatsNew: () => void;
  onOpen: (screen: Screen, element: string) => void;
  onNavigate: (screen: Screen) => void;
  onSync: () => void;
  onConfirmations: () => void;
}) {
  const warning = props.snapshot?.backup_warning;
  return (
    <footer className="status-bar" aria-label={translate('Pasek stanu')}>
      <UtcClock />
      <span className="status-keys" aria-hidden="true">
        <KeyHint shortcut={SHORTCUTS.palette} /> {translate('polecenia')}
        <KeyHint shortcut={{ key: '1' }} />–<KeyHint shortcut={{ key: '4' }} /> {translate('widoki')}
        <KeyHint shortcut={SHORTCUTS.station} /> {translate('profil')}
        <KeyHint shortcut={SHORTCUTS.settings} /> {translate('ustawienia')}
      </span>
      <span className="status-right">
        {warning && (
          <button type="button" className="status-chip waiting" title={warning} onClick={() => props.onOpen('settings', 'settings-backup')}>
            {translate('Kopia zapasowa')}
          </button>
        )}
        {props.releasesWaiting && (
          <button type="button" className="status-chip" onClick={props.onWhatsNew}>
            {translate('Co nowego')}
          </button>
        )}
        {props.updateStatus?.newer && (
          <button type="button" className="status-chip" title={translate('Nowe wersje')} onClick={() => props.onOpen('settings', 'settings-updates')}>
            {translate('Nowa wersja {0}', { 0: props.updateStatus.latest ?? '' })}
          </button>
        )}
        <SyncIndicator
          snapshot={props.snapshot}
          syncing={props.syncing}
          revoked={props.revoked}
          canSync={!!props.snapshot?.collection && !props.busy}
          onSync={props.onSync}
          onNavigate={props.onNavigate}
        />
        {props.snapshot?.collection && <ConfirmationsChip version={props.version} onOpen={props.onConfirmations} />}
      </span>
    </footer>
  );
}

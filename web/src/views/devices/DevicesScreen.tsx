// The devices screen: the computers that keep this logbook, how far each has
// synced, their addresses and their revocation; beside them, pairing.
import { useState } from 'react';

import './devices.css';

import { errorText, isDeviceRevoked, type Run } from '../../bridge';
import { useRun } from '../../hooks/shell';
import type { DeviceEntry, Snapshot } from '../../bridge/snapshot';
import { formatNumber, plural, translate } from '../../i18n';
import { DeviceNameEditor } from './DeviceNameEditor';
import { PairingPanel } from './PairingPanel';
import { CardEditsProvider, DevicesProvider, useCardEdits, useDevices } from './screenState';
import { deviceStanding, lastSyncText, needsSync, peersOf, replacedDevices, revokeWarningText, syncFailed, syncPreferencesOf } from './standing';

export interface DevicesScreenProps {
  data: Snapshot;
  busy: boolean;
  // A sync round under way disables only the sync buttons: a change asked
  // for meanwhile waits for the round in the runner.
  syncing: boolean;
  sync: () => void;
  onSettings: () => void;
}

export function DevicesScreen({ data, busy, syncing, sync, onSettings }: DevicesScreenProps) {
  const run = useRun();
  const [addresses, setAddresses] = useState<Record<string, string>>({});
  const [confirming, setConfirming] = useState<string | null>(null);
  const [unfolded, setUnfolded] = useState<ReadonlySet<string>>(new Set());
  const revoked = isDeviceRevoked(data);
  const own = data.device?.id;
  const rows = data.devices ?? [];
  const peers = peersOf(data).filter((d) => !d.hidden);
  const hidden = rows.filter((d) => d.hidden);
  const replaced = replacedDevices(rows);
  const overInternet = data.p2p_address != null;
  const receiving = overInternet || data.lan_address != null;
  const automatic = syncPreferencesOf(data).enabled !== false;
  const send = (request: Parameters<Run>[0]) =>
    run(request).then(
      () => true,
      () => false,
    );
  const unfold = (id: string, open: boolean) =>
    setUnfolded((set) => {
      if (set.has(id) === open) return set;
      const next = new Set(set);
      if (open) next.add(id);
      else next.delete(id);
      return next;
    });

  if (!data.collection) {
    if (revoked) return null;
    return (
      <div className="devices-layout devices-joining">
        <div className="devices-main">
          <PairingPanel data={data} busy={busy} />
          <p className="hint">{translate('To urządzenie czeka na dołączenie do logu.')}</p>
        </div>
      </div>
    );
  }

  const devices = { data, own, revoked, replaced, automatic, busy, syncing, sync, send };
  const edits = { addresses, setAddresses, confirming, setConfirming, unfolded, unfold };

  return (
    <DevicesProvider value={devices}>
      <CardEditsProvider value={edits}>
        <div className="devices-layout">
          <div className="devices-main">
            <div className="devices-status">
              <span className={`status-dot${receiving && !revoked ? ' lit' : ''}`} aria-hidden="true" />
              <span>
                {revoked
                  ? translate('Urządzenie odłączone')
                  : overInternet
                    ? translate('Odbieranie przez Internet')
                    : receiving
                      ? translate('Odbieranie w sieci lokalnej')
                      : translate('Odbieranie wyłączone')}
              </span>
              <button type="button" onClick={onSettings}>
                {translate('Ustawienia sieci')}
              </button>
            </div>
            <section className="panel devices-panel" aria-labelledby="devices-heading">
              <h2 id="devices-heading">{translate('Moje urządzenia')}</h2>
              <p className="hint">
                {translate('Urządzenia:')} {peers.length + 1}
              </p>
              {revoked ? (
                <RevokedCallout unsent={data.unsent} />
              ) : (
                !automatic && (
                  <p className="warning">{translate('Automatyczne wysyłanie jest wyłączone. Użyj „Synchronizuj”, aby przesłać i pobrać zmiany.')}</p>
                )
              )}
              {!revoked && peers.length > 0 && <SyncOffer receiving={receiving} />}
              {data.network_error && <p className="warning devices-network-error">{errorText(data.network_error)}</p>}
              <ul className="device-cards">
                {rows
                  .filter((r) => !r.hidden)
                  .map((row) => (
                    <DeviceCard key={row.device.id} row={row} />
                  ))}
              </ul>
              {hidden.length > 0 && (
                <details className="devices-hidden">
                  <summary>
                    {translate('Ukryte urządzenia (')}
                    {hidden.length})
                  </summary>
                  <ul>
                    {hidden.map((row) => (
                      <li key={row.device.id}>
                        <span>{row.device.name}</span>{' '}
                        <button type="button" disabled={busy} onClick={() => void send({ command: 'unhide_device', device: row.device.id })}>
                          {translate('Pokaż ponownie')}
                        </button>
                      </li>
                    ))}
                  </ul>
                </details>
              )}
              {peers.length === 0 && !revoked && (
                <div className="devices-empty">
                  <strong>{translate('Nie dodano jeszcze innych urządzeń')}</strong>
                  <p className="hint">{translate('Dodaj drugi komputer, aby mieć na nim ten sam dziennik.')}</p>
                </div>
              )}
            </section>
          </div>
          <aside className="devices-side">
            {revoked ? (
              <section className="panel">
                <h2>{translate('Urządzenie odłączone')}</h2>
                <p className="hint">{translate('Zapisana historia pozostaje dostępna. Ponowne dołączenie wymaga nowego profilu.')}</p>
              </section>
            ) : (
              <PairingPanel data={data} busy={busy} />
            )}
          </aside>
        </div>
      </CardEditsProvider>
    </DevicesProvider>
  );
}

// Sync with the peers while this computer receives, or turning receiving on.
function SyncOffer({ receiving }: { receiving: boolean }) {
  const { busy, syncing, sync, send } = useDevices();
  return (
    <div className="devices-sync">
      <div>
        <strong>{receiving ? translate('Dziennik gotowy do wymiany') : translate('Połącz swoje urządzenia')}</strong>
        <p className="hint">
          {receiving ? translate('Otwórz korvalea na drugim komputerze.') : translate('Włącz odbieranie na tym komputerze, aby wymieniać wpisy.')}
        </p>
      </div>
      {receiving ? (
        <button type="button" className="primary" disabled={busy || syncing} onClick={sync}>
          {translate('Synchronizuj urządzenia')}
        </button>
      ) : (
        <button type="button" className="primary" disabled={busy} onClick={() => void send({ command: 'connect' })}>
          {translate('Połącz w sieci lokalnej')}
        </button>
      )}
    </div>
  );
}

// How this computer reaches a peer: its Internet route and its address.
function DeviceAddress({ row }: { row: DeviceEntry }) {
  const { busy, data, send } = useDevices();
  const { addresses, setAddresses } = useCardEdits();
  const id = row.device.id;
  const edited = addresses[id];
  const name = row.device.name ?? '';
  const stored = row.address ?? '';
  return (
    <>
      <p className="hint">
        {row.internet_route
          ? translate('Przez Internet: znana trasa tego urządzenia.')
          : translate('Przez Internet: trasa jeszcze nieznana. Urządzenie poda ją samo przy pierwszej synchronizacji z włączonym Internetem.')}
      </p>
      <form
        className="device-address"
        onSubmit={(e) => {
          e.preventDefault();
          void send({ command: 'remember', device: id, address: edited ?? stored });
        }}
      >
        <label className="field">
          <span>{translate('Adres urządzenia')}</span>
          <input
            className="mono"
            required
            aria-label={translate('Adres {0}', { 0: name })}
            placeholder="192.168.1.20:7355"
            value={edited ?? stored}
            onChange={(e) => setAddresses((a) => ({ ...a, [id]: e.target.value }))}
          />
        </label>
        <button type="submit" disabled={busy}>
          {translate('Zapisz adres')}
        </button>
      </form>
      {!!data.discovery && (
        <p className="hint">{translate('Przy włączonym wykrywaniu ten adres aktualizuje się sam, gdy urządzenie ogłosi nowy.')}</p>
      )}
    </>
  );
}

// One device of the logbook: its standing, its name, its address and its
// disconnection.
function DeviceCard({ row }: { row: DeviceEntry }) {
  const { own, revoked, replaced, automatic, busy, syncing, data, send, sync } = useDevices();
  const { confirming, setConfirming, unfolded, unfold } = useCardEdits();
  const id = row.device.id;
  const self = id === own;
  const replacement = row.revoked ? undefined : replaced.get(id);
  // A disconnected computer exchanges nothing: no peer of it is waiting or has entries to send.
  const badge = replacement
    ? { text: translate('Zastąpione'), tone: 'quiet' }
    : revoked && !self && !row.revoked
      ? { text: translate('Bez wymiany'), tone: 'quiet' }
      : deviceStanding(row.sync, self, row.revoked);
  const name = row.device.name ?? '';
  // A disconnected computer retries nothing: its own callout says why.
  const failed = !revoked && !self && !row.revoked && !replacement && syncFailed(row.sync);
  const retries = automatic && needsSync(row.sync) && (!!row.address || row.internet_route);
  return (
    <li className={`device-card${row.revoked ? ' revoked' : ''}`} aria-label={name}>
      <span className={`device-badge ${badge.tone}`}>{badge.text}</span>
      <span className="device-avatar" aria-hidden="true">
        {name.charAt(0).toUpperCase()}
      </span>
      <div className="device-body">
        {self && !row.revoked && !revoked ? <DeviceNameEditor name={name} busy={busy} /> : <strong className="device-title">{name}</strong>}
        <p className="hint">
          {row.revoked ? translate('Odłączone · synchronizacja wyłączona') : self ? translate('To urządzenie') : lastSyncText(row.sync)}
        </p>
        {self && !row.revoked && data.write_blocked && <p className="warning">{data.write_blocked}</p>}
        {replacement && (
          <p className="warning">
            {translate(
              'Pod adresem tego urządzenia odpowiada teraz „{0}” — zwykle to ten sam komputer z korvalem zainstalowanym od nowa. Tej pozycji nie da się już zsynchronizować i nie jest liczona w statusie.',
              { 0: replacement.device.name },
            )}{' '}
            <button
              type="button"
              className="link"
              onClick={() => {
                setConfirming(id);
                unfold(id, true);
              }}
            >
              {translate('Odłącz starą pozycję')}
            </button>
          </p>
        )}
        {failed && (
          <p className="warning">
            {translate('Ostatnia próba połączenia nie powiodła się')}{' '}
            {retries ? translate('· ponowimy automatycznie') : translate('· użyj „Synchronizuj”')}
            {row.sync?.error && <span className="device-error">{errorText(row.sync.error)}</span>}
          </p>
        )}
        <details open={unfolded.has(id)} onToggle={(e) => unfold(id, e.currentTarget.open)}>
          <summary>{translate('Szczegóły połączenia')}</summary>
          <p>
            <code>{id}</code>
          </p>
          {!self && !row.revoked && <DeviceAddress row={row} />}
          {data.can_invite && !self && !row.revoked && (
            <div className="device-revoke">
              {confirming === id ? (
                <RevokeConfirm
                  name={name}
                  sync={row.sync}
                  busy={busy}
                  syncing={syncing}
                  onSync={sync}
                  onRevoke={() => void send({ command: 'revoke', device: id, name }).then((ok) => ok && setConfirming(null))}
                  onCancel={() => setConfirming(null)}
                />
              ) : (
                <button type="button" disabled={busy} onClick={() => setConfirming(id)}>
                  {translate('Odłącz urządzenie')}
                </button>
              )}
            </div>
          )}
        </details>
        {row.revoked && (
          <div className="device-hide">
            <button type="button" disabled={busy} onClick={() => void send({ command: 'hide_device', device: id })}>
              {translate('Ukryj z listy')}
            </button>
            <p className="hint">
              {translate('Odłączone urządzenie zostaje w historii logu; ukrycie tylko usuwa je z tego widoku i można to cofnąć.')}
            </p>
          </div>
        )}
      </div>
    </li>
  );
}

// What disconnecting a device means, asked before it is done.
function RevokeConfirm(props: {
  name: string;
  sync: DeviceEntry['sync'];
  busy: boolean;
  syncing: boolean;
  onSync: () => void;
  onRevoke: () => void;
  onCancel: () => void;
}) {
  return (
    <div className="revoke-confirm" role="group" aria-label={translate('Odłącz urządzenie')}>
      <p>
        {translate(
          'Urządzenie przestanie synchronizować się z tym logiem. Pozostałe repliki dowiedzą się o tym przy najbliższej synchronizacji. Kopia logu, którą to urządzenie już ma, zostaje na nim — odwołanie jej nie usuwa. Nie da się tego cofnąć: powrót wymaga sparowania od nowa, z nowymi kluczami.',
        )}
      </p>
      <p className="warning">{revokeWarningText(props.sync)}</p>
      <p className="hint">{translate('Najpierw połącz się z nim jeszcze raz — wtedy jego łączności trafią tutaj i nic nie przepadnie.')}</p>
      <p>
        {translate('Czy odłączyć komputer')} <strong>{props.name}</strong>?
      </p>
      <div className="pairing-actions">
        <button type="button" disabled={props.busy || props.syncing} onClick={props.onSync}>
          {translate('Synchronizuj najpierw')}
        </button>
        <button type="button" className="danger" disabled={props.busy} onClick={props.onRevoke}>
          {translate('Tak, odłącz')}
        </button>
        <button type="button" onClick={props.onCancel}>
          {translate('Anuluj')}
        </button>
      </div>
    </div>
  );
}

// What a disconnected computer keeps to itself: the contacts whose latest
// changes no other computer confirmed having. Nothing will send them now.
function RevokedCallout({ unsent }: { unsent: Snapshot['unsent'] }) {
  const count = unsent?.count ?? 0;
  const shown = unsent?.contacts ?? [];
  return (
    <div className="warning revoked-callout" role="status">
      <p>{translate('Ten komputer jest odłączony od dziennika. Zapisana historia pozostaje dostępna. Ponowne dołączenie wymaga nowego profilu.')}</p>
      {count === 0 ? (
        <p>{translate('Wszystko, co zapisano na tym komputerze, dotarło do innych komputerów.')}</p>
      ) : (
        <>
          <p>
            {translate('Nie dotarło do innych komputerów i nie zostanie już wysłane: {0}.', {
              0: plural(count, 'łączność', 'łączności', 'łączności'),
            })}{' '}
            {translate('Dziennik tego komputera już ich nie pokazuje: żeby je zachować, wpisz je ponownie na komputerze z dziennikiem.')}
          </p>
          <ul className="unsent-list" aria-label={translate('Łączności niewysłane')}>
            {shown.map((c) => (
              <li key={c.id}>
                <strong>{c.call}</strong> · <span className="mono">{c.start_utc.replace('T', ' ').slice(0, 16)} UTC</span>
              </li>
            ))}
          </ul>
          {count > shown.length && <p className="hint">{translate('i {0} więcej', { 0: formatNumber(count - shown.length) })}</p>}
        </>
      )}
    </div>
  );
}

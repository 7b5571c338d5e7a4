// How this computer reaches the logbook's other devices: the two routes,
// automatic sync, and under "Advanced" the retry interval, the relay and what
// the routes are doing now.
import { useState, type ReactNode } from 'react';

import { defaultSyncPreferences, errorText, type Run } from '../../bridge';
import type { Snapshot } from '../../bridge/snapshot';
import { SwitchRow } from '../../components/SwitchRow';
import { useRun } from '../../hooks/shell';
import { translate } from '../../i18n';
import { localDateTime } from '../shared/dates';

const RETRY_CHOICES: ReadonlyArray<readonly [number, string]> = [
  [60, '1 minucie'],
  [300, '5 minutach'],
  [900, '15 minutach'],
  [3600, '1 godzinie'],
];

export function NetworkSettings(props: { data: Snapshot; busy: boolean; relay: ReactNode }) {
  const { data, busy } = props;
  const run = useRun();
  const prefs = data.sync_preferences ?? defaultSyncPreferences;
  const off = !prefs.lan && !prefs.internet;
  // Failures show in the shell's message line.
  const send = (request: Parameters<Run>[0]) => void run(request).catch(() => {});

  return (
    <div className="settings-body">
      <p className="hint">
        {translate(
          'Łączy ten komputer z Twoimi pozostałymi urządzeniami. W terenie wyłącz to, czego nie potrzebujesz — oszczędzisz baterię, a komputer nie będzie widoczny w sieci.',
        )}
      </p>
      <SwitchRow
        label={translate('Sieć lokalna')}
        hint={translate('Wi-Fi lub kabel — w domu albo z drugim komputerem obok.')}
        checked={prefs.lan}
        disabled={busy}
        onChange={(lan) => send({ command: 'network', lan, internet: prefs.internet })}
      />
      <SwitchRow
        label={translate('Internet')}
        hint={translate('Z dowolnego miejsca. Połączenie jest szyfrowane.')}
        checked={prefs.internet}
        disabled={busy}
        onChange={(internet) => send({ command: 'network', lan: prefs.lan, internet })}
      />
      <SwitchRow
        label={translate('Synchronizuj automatycznie')}
        hint={translate('Zmiany same trafiają na pozostałe urządzenia. Wyłączone — tylko przyciskiem Synchronizuj.')}
        checked={prefs.enabled}
        disabled={busy || off}
        onChange={(enabled) => send({ command: 'set_sync_preferences', preferences: { ...prefs, enabled } })}
      />
      {off && <p className="callout">{translate('Sieć wyłączona. Ten komputer nie łączy się z innymi; dziennik działa normalnie.')}</p>}
      {data.network_error && <p className="warning">{errorText(data.network_error)}</p>}
      <details className="settings-advanced">
        <summary>{translate('Zaawansowane')}</summary>
        <label className="field">
          <span>{translate('Ponów nieudane połączenie po')}</span>
          <select
            value={prefs.retry_seconds}
            disabled={busy || !prefs.enabled}
            onChange={(e) => send({ command: 'set_sync_preferences', preferences: { ...prefs, retry_seconds: Number(e.currentTarget.value) } })}
          >
            {RETRY_CHOICES.map(([seconds, label]) => (
              <option key={seconds} value={seconds}>
                {translate(label)}
              </option>
            ))}
          </select>
        </label>
        {props.relay}
        <Diagnostics data={data} />
      </details>
    </div>
  );
}

function Diagnostics(props: { data: Snapshot }) {
  const { data } = props;
  const discovery = data.discovery;
  return (
    <dl className="settings-diagnostics">
      <dt>{translate('Sieć lokalna')}</dt>
      <dd>
        {data.lan_address ? <code>{data.lan_address}</code> : translate('nie nasłuchuje')}
        {discovery && (
          <>
            {' · wykrywanie '}
            {discovery.last_seen != null ? translate('(ostatnie ogłoszenie {0})', { 0: localDateTime(discovery.last_seen) }) : translate('włączone')}
          </>
        )}
      </dd>
      <dt>{translate('Internet')}</dt>
      <dd>{data.p2p_address ? <CopyAddress address={data.p2p_address} /> : translate('nie nasłuchuje')}</dd>
      {data.connection_diagnostic && (
        <>
          <dt>{translate('Odrzucone połączenie')}</dt>
          <dd>{data.connection_diagnostic}</dd>
        </>
      )}
    </dl>
  );
}

function CopyAddress(props: { address: string }) {
  const [copied, setCopied] = useState(false);
  const copy = () => {
    // A page without a clipboard fails like a refused copy.
    Promise.resolve()
      .then(() => navigator.clipboard.writeText(props.address))
      .then(
        () => setCopied(true),
        () => setCopied(false),
      );
  };
  return (
    <button type="button" onClick={copy}>
      {copied ? translate('Skopiowano adres') : translate('Kopiuj adres tego komputera')}
    </button>
  );
}

// The antenna rotator: on or off, its state, the antennas it turns, the
// connection form applied as a whole, and the parking position.
import { useEffect, useRef, useState } from 'react';

import type { Snapshot } from '../../bridge/snapshot';
import type { Launch, RotorView } from '../../generated/records';
import { useQuietRun, useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { useSentNote } from '../../hooks/useSentNote';
import { translate } from '../../i18n';
import { DaemonAddressForm, HamlibStatus, LaunchEditor, useSerialPorts } from './HamlibParts';
import { daemonProblem, emptyLaunch, isLocalHost, launchReady, useHamlibModels, type HamlibModels } from './hamlib';
import { externalConnection, limitsValid, parkingValid, portNumber, type RotorConfiguration } from './rotor';
import { SwitchRow } from '../../components/SwitchRow';

export function RotorSettings(props: { data: Snapshot; rotor: RotorView; busy: boolean }) {
  const { rotor, busy } = props;
  const run = useRun();
  const { models, failure, reload } = useHamlibModels('rotor');
  const [unapplied, setUnapplied] = useState(false);
  const p = rotor.preferences;
  const external = externalConnection(rotor);
  const configured = external || !!rotor.launch?.enabled;
  const { status } = rotor;
  const formKey = JSON.stringify([p.connection, p.host, p.port, p.min_az, p.max_az, rotor.launch, props.data.data_path]);

  let line: { text: string; warning: boolean };
  if (!configured) line = { text: translate('Połączenie nie jest jeszcze skonfigurowane.'), warning: false };
  else if (status.connected && !status.error) {
    const parts = [`✓ ${translate('Rotor odpowiada')}`];
    if (status.model) parts.push(status.model);
    if (status.azimuth !== null) parts.push(translate('antena {0}°', { 0: ((Math.round(status.azimuth) % 360) + 360) % 360 }));
    line = { text: parts.join(' · '), warning: false };
  } else {
    const problem = daemonProblem(rotor.daemon, status.connected, status.error);
    line = problem ? { text: problem, warning: true } : { text: translate('Łączenie z rotorem…'), warning: false };
  }

  return (
    <div className="station-settings rotor-settings">
      <HamlibStatus models={models} failure={failure} reload={reload} />
      <SwitchRow
        label={translate('Steruj rotorem')}
        title={translate('Rotor w belce stacji: krótka i długa droga do korespondenta albo wpisany azymut.')}
        checked={p.enabled}
        disabled={busy}
        onChange={(enabled) => run({ command: 'rotor_options', enabled }).catch(() => {})}
      />
      {p.enabled && (
        <>
          <p className={line.warning ? 'warning' : 'hint station-status'}>{line.text}</p>
          {!external && rotor.daemon.state === 'external' && (
            <p className="hint">{translate('Na tym porcie działa zewnętrzny rotctld. Korvale nie zmienia jego ustawień.')}</p>
          )}
          {configured && status.min_az !== null && status.max_az !== null && (
            <p className="hint">{translate('Zakres obrotu odczytany z Hamlib: {0}° do {1}°.', { 0: status.min_az, 1: status.max_az })}</p>
          )}
          <RotorAntennas data={props.data} saved={p.antennas ?? []} busy={busy} />
          <RotorConnectionForm key={formKey} rotor={rotor} models={models} external={external} busy={busy} onUnapplied={setUnapplied} />
          <RotorParking rotor={rotor} busy={busy} unapplied={unapplied} />
        </>
      )}
    </div>
  );
}

function RotorAntennas(props: { data: Snapshot; saved: string[]; busy: boolean }) {
  const run = useRun();
  const names = new Set<string>();
  for (const op of [props.data.operating, ...(props.data.presets ?? []).map((pr) => pr.operating)])
    for (const r of op?.equipment ?? []) for (const a of r.antennas ?? []) if (a.name.trim()) names.add(a.name.trim());
  for (const a of props.saved) names.add(a);
  const list = [...names].sort();
  if (list.length === 0) return null;
  const change = (name: string, on: boolean) => {
    const next = on ? [...props.saved, name] : props.saved.filter((a) => a !== name);
    void run({ command: 'rotor_options', antennas: next }).catch(() => {});
  };
  return (
    <fieldset className="rotor-antennas">
      <legend>{translate('Anteny na rotorze')}</legend>
      {list.map((name) => (
        <label key={name}>
          <input type="checkbox" checked={props.saved.includes(name)} disabled={props.busy} onChange={(e) => change(name, e.currentTarget.checked)} />
          {name}
        </label>
      ))}
      <p className="hint">
        {props.saved.length > 0
          ? translate('Przy innych antenach rotor w belce jest wyszarzony.')
          : translate('Zaznacz anteny, które obraca rotor: przy innych jest w belce wyszarzony.')}
      </p>
    </fieldset>
  );
}

const hasControl = (text: string) => [...text].some((c) => c.charCodeAt(0) < 0x20 || c.charCodeAt(0) === 0x7f);

function RotorConnectionForm(props: {
  rotor: RotorView;
  models: HamlibModels | null;
  external: boolean;
  busy: boolean;
  onUnapplied: (unapplied: boolean) => void;
}) {
  const { rotor, models } = props;
  const run = useRun();
  const p = rotor.preferences;
  const { ports, refresh } = useSerialPorts(!!models?.program);
  const [connection, setConnection] = useState<'local' | 'external'>(props.external ? 'external' : 'local');
  const [launch, setLaunch] = useState<Launch>(rotor.launch ?? emptyLaunch());
  const [min, setMin] = useState(p.min_az === null ? '' : String(p.min_az));
  const [max, setMax] = useState(p.max_az === null ? '' : String(p.max_az));
  const [localPort, setLocalPort] = useState(String(isLocalHost(p.host) ? p.port : 4533));
  const [host, setHost] = useState(props.external || !isLocalHost(p.host) ? p.host : '');
  const [externalPort, setExternalPort] = useState(String(p.port));
  const { error: failure, perform } = useOperation();

  const local = connection === 'local';
  const build = (): RotorConfiguration => ({
    connection,
    host: local ? '127.0.0.1' : host.trim(),
    port: Number(local ? localPort : externalPort),
    min_az: local ? (min.trim() === '' ? null : Number(min)) : p.min_az,
    max_az: local ? (max.trim() === '' ? null : Number(max)) : p.max_az,
    launch: local ? { ...launch, device: launch.device.trim(), enabled: true } : null,
  });
  const [initial] = useState(() => JSON.stringify(build()));
  const unapplied = JSON.stringify(build()) !== initial || (local && !rotor.launch?.enabled && launchReady(launch));
  const limits = limitsValid(min, max);
  const valid = local
    ? !!models?.program && launchReady(launch) && limits && portNumber(localPort) !== null
    : host.trim() !== '' && host.trim().length <= 253 && !hasControl(host) && portNumber(externalPort) !== null;
  const { onUnapplied } = props;
  useEffect(() => onUnapplied(unapplied), [onUnapplied, unapplied]);
  const apply = () => {
    void perform(() => run({ command: 'configure_rotor', configuration: build() }, false), { idle: true });
  };
  return (
    <form
      className="rotor-connection"
      aria-label={translate('Konfiguracja połączenia rotora')}
      onSubmit={(e) => {
        e.preventDefault();
        if (valid && unapplied && !props.busy) apply();
      }}
    >
      <label className="field">
        <span>{translate('Połączenie')}</span>
        <select
          aria-label={translate('Połączenie rotora')}
          value={connection}
          onChange={(e) => setConnection(e.currentTarget.value as 'local' | 'external')}
        >
          <option value="local">{translate('Ten komputer')}</option>
          <option value="external">{translate('Zewnętrzny rotctld')}</option>
        </select>
      </label>
      <p className="hint">
        {local ? translate('Korvale uruchomi Hamlib po kliknięciu „Zastosuj”.') : translate('Korvale połączy się z usługą po kliknięciu „Zastosuj”.')}
      </p>
      {local ? (
        <>
          {models?.program && (
            <LaunchEditor tool="rotor" launch={launch} enabled models={models} ports={ports} refreshPorts={refresh} onCollect={setLaunch} />
          )}
          <fieldset className="station-fields">
            <legend>{translate('Zakres obrotu')}</legend>
            <label className="field">
              <span>{translate('Minimalny azymut')}</span>
              <input
                type="number"
                min={-360}
                max={719}
                step={1}
                value={min}
                aria-invalid={!limits}
                onChange={(e) => setMin(e.currentTarget.value)}
              />{' '}
              °
            </label>
            <label className="field">
              <span>{translate('Maksymalny azymut')}</span>
              <input
                type="number"
                min={-359}
                max={720}
                step={1}
                value={max}
                aria-invalid={!limits}
                onChange={(e) => setMax(e.currentTarget.value)}
              />{' '}
              °
            </label>
          </fieldset>
          {!limits && <p className="warning">{translate('Podaj oba ograniczenia w kolejności od minimum do maksimum lub pozostaw oba puste.')}</p>}
          <p className="hint">{translate('Puste pola: ustawienia domyślne Hamlib. Limity w sterowniku ustaw osobno.')}</p>
          <details className="station-advanced">
            <summary>{translate('Zaawansowane')}</summary>
            <label className="field">
              <span>{translate('Port TCP')}</span>
              <input
                className="mono"
                inputMode="numeric"
                value={localPort}
                onChange={(e) => setLocalPort(e.currentTarget.value.replace(/\D/g, ''))}
              />
            </label>
            <p className="hint">rotctld · 127.0.0.1:{localPort}</p>
          </details>
        </>
      ) : (
        <>
          <DaemonAddressForm
            name="rotctld"
            host={host}
            port={portNumber(externalPort)}
            onSave={() => {}}
            onChange={(h, port) => {
              setHost(h);
              setExternalPort(port);
            }}
          />
          <p className="hint">{translate('Zakres obrotu ustaw w zewnętrznym rotctld.')}</p>
        </>
      )}
      <div className="station-actions">
        <button type="submit" className="primary" disabled={props.busy || !unapplied || !valid}>
          {translate('Zastosuj')}
        </button>
        {unapplied && <span className="hint">{translate('Niezastosowane zmiany')}</span>}
      </div>
      {failure && <p className="warning">{failure}</p>}
    </form>
  );
}

function RotorParking(props: { rotor: RotorView; busy: boolean; unapplied: boolean }) {
  const { rotor } = props;
  const run = useRun();
  const quiet = useQuietRun();
  const p = rotor.preferences;
  const [position, setPosition] = useState(p.park_azimuth === null ? '' : String(p.park_azimuth));
  const [onExit, setOnExit] = useState(p.park_on_exit);
  // The range check, a failed save and a failed park share one line; a
  // save leaves what is shown until it fails itself.
  const { busy: saving, error: failure, setError: setFailure, perform } = useOperation();
  const { busy: parking, perform: performPark } = useOperation();
  // A park rotctld has not confirmed yet.
  const park = useSentNote();
  const lastSaved = useRef<[number | null, boolean]>([p.park_azimuth, p.park_on_exit]);
  const pending = useRef<Promise<boolean>>(Promise.resolve(true));

  const save = (exit = onExit): Promise<boolean> => {
    if (!parkingValid(position)) {
      setFailure(translate('Pozycja parkowania musi mieścić się w zakresie 0–360°.'));
      return Promise.resolve(false);
    }
    setFailure('');
    const azimuth = position.trim() === '' ? null : Number(position);
    const pair: [number | null, boolean] = [azimuth, azimuth === null ? false : exit];
    const next = pending.current.then(async (ok) => {
      if (!ok) return false;
      if (pair[0] === lastSaved.current[0] && pair[1] === lastSaved.current[1]) return true;
      return perform(
        async () => {
          try {
            await quiet({ command: 'rotor_options', parking: { azimuth: pair[0], on_exit: pair[1] } });
          } catch (e) {
            setOnExit(lastSaved.current[1]);
            throw e;
          }
          lastSaved.current = pair;
          setOnExit(pair[1]);
        },
        { keepError: true },
      );
    });
    pending.current = next;
    return next;
  };
  const canPark = !props.busy && !parking && rotor.status.connected && !props.unapplied && position.trim() !== '' && parkingValid(position);
  return (
    <div
      className="rotor-parking"
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) void save();
      }}
    >
      <div className="station-fields">
        <label className="field">
          <span>{translate('Pozycja parkowania')}</span>
          <input
            type="number"
            min={0}
            max={360}
            step={1}
            value={position}
            onChange={(e) => setPosition(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                void save();
              }
            }}
          />
        </label>
        <label className="station-check">
          <input
            type="checkbox"
            checked={onExit}
            onChange={(e) => {
              const exit = e.currentTarget.checked;
              setOnExit(exit);
              void save(exit);
            }}
          />
          {translate('Parkuj przy zamykaniu')}
        </label>
      </div>
      <p className="hint">{saving ? translate('Zapisywanie…') : translate('Pozycja zapisuje się automatycznie.')}</p>
      {failure && <p className="warning">{failure}</p>}
      {park.note && <p className="hint">{park.note}</p>}
      <div className="station-actions">
        <button
          type="button"
          disabled={!canPark}
          onClick={() =>
            void performPark(
              async () => {
                park.setNote('');
                if (!(await save())) return;
                const reply = await run({ command: 'rotor_park' });
                park.told(reply);
              },
              { report: setFailure },
            )
          }
        >
          {translate('Parkuj teraz')}
        </button>
        {rotor.status.target !== null && (
          <button type="button" onClick={() => void run({ command: 'rotor_stop' }).catch(() => {})}>
            Stop
          </button>
        )}
      </div>
      {props.unapplied && <p className="hint">{translate('Najpierw zastosuj ustawienia połączenia.')}</p>}
    </div>
  );
}

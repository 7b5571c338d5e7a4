// The pieces the radio and rotator sections share: the Hamlib status line,
// the launch editor (model, port, speed) and the daemon address form.
import { useEffect, useState } from 'react';

import { desktopRequest, pickHamlibFolder } from '../../bridge';
import type { Launch } from '../../generated/records';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import {
  SERIAL_SPEEDS,
  emptyLaunch,
  launchReady,
  searchModels,
  speedLabel,
  versionWord,
  type DaemonStatus,
  type HamlibModels,
  type Tool,
} from './hamlib';
import type { SerialPort } from '../../generated/records';

export type { SerialPort };

export function HamlibStatus(props: { models: HamlibModels | null; failure: string; reload: () => void }) {
  const { models, failure, reload } = props;
  const run = useRun();
  const { error: pickFailure, perform } = useOperation();
  if (!models) return failure ? <p className="warning">{failure}</p> : null;
  if (models.program)
    return (
      <p className="hint station-ok" title={models.program}>
        ✓ {versionWord(models.version)}
      </p>
    );
  const point = () =>
    perform(
      async () => {
        const program = await pickHamlibFolder();
        if (!program) return;
        await run({ command: 'hamlib_folder', program }, false);
        reload();
      },
      { idle: true },
    );
  return (
    <div className="station-missing">
      <p className="warning">
        {translate('Brak Hamlib — darmowego programu do CAT i rotorów, z którego korzysta też WSJT-X. {0}', { 0: models.hint ?? '' })}
      </p>
      <div className="station-actions">
        <button type="button" onClick={reload}>
          {translate('Sprawdź ponownie')}
        </button>
        <button type="button" onClick={() => void point()}>
          {translate('Wskaż program…')}
        </button>
      </div>
      {pickFailure && <p className="warning">{pickFailure}</p>}
    </div>
  );
}

export function useSerialPorts(enabled: boolean) {
  const [ports, setPorts] = useState<SerialPort[] | null>(null);
  const [round, setRound] = useState(0);
  useEffect(() => {
    if (!enabled) return;
    let gone = false;
    desktopRequest({ command: 'serial_ports' }).then(
      (list) => !gone && setPorts(list),
      () => !gone && setPorts([]),
    );
    return () => {
      gone = true;
    };
  }, [enabled, round]);
  return { ports, refresh: () => setRound((r) => r + 1) };
}

const OTHER = '\u0000other';

// Model, port and speed of one radio or the rotator. Collecting: every
// change goes to onCollect; otherwise a launch with a model and a device is
// sent as hamlib_launch.
export function LaunchEditor(props: {
  tool: Tool;
  radio?: string;
  launch: Launch | null;
  enabled: boolean;
  models: HamlibModels;
  ports: SerialPort[] | null;
  refreshPorts: () => void;
  daemon?: DaemonStatus;
  port?: number;
  onCollect?: (launch: Launch) => void;
}) {
  const { tool, models, ports } = props;
  const run = useRun();
  const launch = props.launch ?? emptyLaunch();
  const [typed, setTyped] = useState<string | null>(null);
  const { error: failure, perform } = useOperation();
  const listed = ports?.some((p) => p.device === launch.device) ?? false;
  const freeText = typed !== null || (launch.device !== '' && ports !== null && !listed);

  const apply = (next: Launch) => {
    const out = { ...next, enabled: props.enabled };
    if (props.onCollect) {
      props.onCollect(out);
      return;
    }
    if (!launchReady(out)) return;
    void perform(() => run({ command: 'hamlib_launch', tool, radio: props.radio, launch: out }, false), { idle: true });
  };
  const applyTyped = () => {
    if (typed === null) return;
    const device = typed.trim();
    if (device !== launch.device) apply({ ...launch, device });
  };
  const portLabel = tool === 'rig' ? translate('Port radia') : translate('Port sterownika');
  const emptyPort =
    ports === null ? translate('Szukanie portów…') : ports.length > 0 ? translate('Wybierz port') : translate('Nie widać żadnego portu');

  return (
    <div className="launch-editor">
      <ModelChoice tool={tool} models={models} model={launch.model} onModel={(model) => apply({ ...launch, model })} />
      <div className="station-fields">
        <label className="field">
          <span>{portLabel}</span>
          {freeText ? (
            <input
              className="mono"
              value={typed ?? launch.device}
              placeholder="/dev/ttyUSB0"
              spellCheck={false}
              onChange={(e) => setTyped(e.currentTarget.value)}
              onBlur={applyTyped}
              onKeyDown={(e) => {
                if (e.key === 'Enter') {
                  e.preventDefault();
                  applyTyped();
                }
              }}
            />
          ) : (
            <select
              value={listed ? launch.device : ''}
              onChange={(e) => {
                const v = e.currentTarget.value;
                if (v === OTHER) setTyped(launch.device);
                else apply({ ...launch, device: v });
              }}
            >
              <option value="">{emptyPort}</option>
              {(ports ?? []).map((p) => (
                <option key={p.device} value={p.device}>
                  {p.label}
                </option>
              ))}
              <option value={OTHER}>{translate('Inny…')}</option>
            </select>
          )}
        </label>
        <button
          type="button"
          className="station-refresh"
          onClick={() => {
            setTyped(null);
            props.refreshPorts();
          }}
        >
          {translate('Odśwież porty')}
        </button>
        <label className="field">
          <span>{translate('Prędkość')}</span>
          <select value={launch.speed} onChange={(e) => apply({ ...launch, speed: Number(e.currentTarget.value) })}>
            {SERIAL_SPEEDS.map((s) => (
              <option key={s} value={s}>
                {speedLabel(s)}
              </option>
            ))}
          </select>
        </label>
      </div>
      {!props.onCollect && props.launch?.enabled && props.daemon?.state === 'external' && (
        <p className="hint">
          {translate('Na porcie {0} działa już inny {1}; korvale z niego korzysta.', {
            0: props.port ?? '',
            1: tool === 'rig' ? 'rigctld' : 'rotctld',
          })}
        </p>
      )}
      {failure && <p className="warning">{failure}</p>}
    </div>
  );
}

// The model the daemon drives, and the search that changes it.
function ModelChoice({ tool, models, model, onModel }: { tool: Tool; models: HamlibModels; model: number; onModel: (model: number) => void }) {
  const [search, setSearch] = useState('');
  const [changing, setChanging] = useState(false);
  const chosen = models.models.find((m) => m.id === model);
  const matches = searchModels(models.models, search);
  return (
    <>
      {chosen && !changing ? (
        <p className="launch-model" title={`${chosen.maker} ${chosen.name} · Hamlib #${chosen.id}`}>
          {chosen.maker} <strong>{chosen.name}</strong>{' '}
          <button type="button" onClick={() => setChanging(true)}>
            {translate('Zmień')}
          </button>
        </p>
      ) : (
        <div className="launch-search">
          <label className="field">
            <span>{translate('Model')}</span>
            <input
              type="search"
              value={search}
              placeholder={tool === 'rig' ? translate('Szukaj, np. IC-7300') : translate('Szukaj, np. GS-232')}
              onChange={(e) => setSearch(e.currentTarget.value)}
              onKeyDown={(e) => e.key === 'Enter' && e.preventDefault()}
            />
          </label>
          {matches.length > 0 && (
            <ul className="launch-models" aria-label={translate('Modele Hamlib')}>
              {matches.map((m) => (
                <li key={m.id}>
                  <button
                    type="button"
                    onClick={() => {
                      setSearch('');
                      setChanging(false);
                      onModel(m.id);
                    }}
                  >
                    {m.maker} {m.name} #{m.id}
                  </button>
                </li>
              ))}
            </ul>
          )}
          {search.trim() !== '' && matches.length === 0 && <p className="hint">{translate('Hamlib nie zna takiego modelu.')}</p>}
        </div>
      )}
    </>
  );
}

// An address and a TCP port, saved on Enter or when a field is left once
// both are valid and changed.
export function DaemonAddressForm(props: {
  name: string;
  host: string;
  port: number | null;
  portPlaceholder?: string;
  onSave: (host: string, port: number) => void;
  onChange?: (host: string, port: string) => void;
}) {
  const [host, setHost] = useState(props.host);
  const [port, setPort] = useState(props.port === null ? '' : String(props.port));
  const portValue = /^\d{1,5}$/.test(port) && Number(port) >= 1 && Number(port) <= 65535 ? Number(port) : null;
  const valid = host.trim() !== '' && portValue !== null;
  const save = () => {
    if (valid && (host.trim() !== props.host || portValue !== props.port)) props.onSave(host.trim(), portValue);
  };
  const typed = host !== '' || port !== '';
  const key = (e: React.KeyboardEvent) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      save();
    }
  };
  return (
    <div className="daemon-address">
      <div className="station-fields">
        <label className="field">
          <span>{translate('Adres')}</span>
          <input
            className="mono"
            aria-label={translate('Adres · {0}', { 0: props.name })}
            value={host}
            spellCheck={false}
            onChange={(e) => {
              setHost(e.currentTarget.value);
              props.onChange?.(e.currentTarget.value, port);
            }}
            onBlur={save}
            onKeyDown={key}
          />
        </label>
        <label className="field">
          <span>{translate('Port TCP')}</span>
          <input
            className="mono"
            inputMode="numeric"
            aria-label={translate('Port TCP · {0}', { 0: props.name })}
            placeholder={props.portPlaceholder}
            value={port}
            onChange={(e) => {
              const v = e.currentTarget.value.replace(/\D/g, '');
              setPort(v);
              props.onChange?.(host, v);
            }}
            onBlur={save}
            onKeyDown={key}
          />
        </label>
      </div>
      {!valid && typed && <p className="warning">{host.trim() !== '' ? translate('Port: liczba od 1 do 65535.') : translate('Podaj adres.')}</p>}
    </div>
  );
}

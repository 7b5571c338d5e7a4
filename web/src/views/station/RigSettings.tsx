// The radios read and tuned over CAT: one row per radio name (or one
// unnamed row for the shared connection), each with its switch, state and
// set-up; the tune switch; and the shared rigctld address.
import { useState } from 'react';

import { desktopRequest, type Request } from '../../bridge';
import type { Snapshot } from '../../bridge/snapshot';
import type { RigView } from '../../generated/records';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { DaemonAddressForm, HamlibStatus, LaunchEditor, useSerialPorts } from './HamlibParts';
import { useHamlibModels, type HamlibModels } from './hamlib';
import {
  forgetRadio,
  launchOf,
  megahertz,
  networkOf,
  radioInUse,
  radioNames,
  radioOn,
  rowState,
  rowSummary,
  setupKey,
  switchRadio,
  withRadios,
  type RigFacts,
  type TestResult,
} from './rig';
import { SwitchRow, useSwitchState } from '../../components/SwitchRow';

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

export function RigSettings(props: { data: Snapshot; rig: RigView; busy: boolean }) {
  const { rig, busy } = props;
  const run = useRun();
  const { models, failure, reload } = useHamlibModels('rig');
  const { ports, refresh } = useSerialPorts(!!models?.program);
  const [awaiting, setAwaiting] = useState<string[]>([]);
  const [open, setOpen] = useState<string | null>(null);
  const [tests, setTests] = useState<Record<string, TestResult>>({});
  const { working: testing, perform } = useOperation<string>();
  const names = radioNames(props.data);
  const facts: RigFacts = { rig, names, inUse: radioInUse(props.data), awaiting };

  const send = async (requests: Request[]) => {
    for (const r of requests) await run(r);
  };
  const toggle = (name: string | null, on: boolean) => {
    const { requests, awaiting: waits } = switchRadio(facts, name, on);
    if (name !== null && !on) setAwaiting((a) => a.filter((n) => !same(n, name)));
    if (name !== null && waits) {
      setAwaiting((a) => [...a, name]);
      setOpen(name);
    }
    // The switch shows the click until the snapshot after the last request.
    return send(requests).catch(() => {});
  };
  const forget = (name: string) => {
    setAwaiting((a) => a.filter((n) => !same(n, name)));
    setTests(({ [name]: _dropped, ...rest }) => rest);
    void send(forgetRadio(facts, name)).catch(() => {});
  };
  const test = async (name: string) => {
    const launch = launchOf(rig, name);
    if (!launch) return;
    const result = (ok: boolean, text: string) => setTests((t) => ({ ...t, [name]: { setup: setupKey(launch), ok, text } }));
    await perform(
      async () => {
        const answer = await desktopRequest({ command: 'rig_test', launch: { ...launch, enabled: true } });
        result(true, [answer.frequency_hz ? megahertz(answer.frequency_hz) : '', answer.rig_mode ?? ''].filter(Boolean).join(' · '));
      },
      { kind: name, report: (text) => result(false, text) },
    );
  };

  const rows: (string | null)[] = names.length > 0 ? names : [null];
  return (
    <div className="station-settings rig-settings">
      <HamlibStatus models={models} failure={failure} reload={reload} />
      {models?.program && (
        <>
          <ul className="radio-rows" aria-label={translate('Radia')}>
            {rows.map((name) => (
              <RadioRow
                key={name ?? ''}
                name={name}
                facts={facts}
                models={models}
                ports={ports}
                refreshPorts={refresh}
                open={open === (name ?? '')}
                onOpen={(o) => setOpen(o ? (name ?? '') : null)}
                busy={busy}
                testing={testing !== null && name !== null && same(testing, name)}
                test={name === null ? null : (tests[name] ?? null)}
                onToggle={(on) => toggle(name, on)}
                onForget={() => name && forget(name)}
                onTest={() => name && void test(name)}
              />
            ))}
          </ul>
          <SwitchRow
            label={translate('Przestrajaj radio z korvalea')}
            hint={translate(
              'Kliknięcie spotu ustawia w radiu częstotliwość i emisję; wpisana częstotliwość (Enter) i emisja wybrana w belce też idą do radia.',
            )}
            checked={!!rig.preferences.tune}
            disabled={busy || !rig.preferences.enabled}
            onChange={(tune) => run({ command: 'rig', preferences: { ...rig.preferences, tune } }).catch(() => {})}
          />
          <details className="station-advanced">
            <summary>{translate('Zaawansowane')}</summary>
            <p
              className="hint"
              title={translate('W WSJT-X: Radio „Hamlib NET rigctl”, Network Server {0}:{1}.', {
                0: rig.preferences.host,
                1: rig.preferences.port,
              })}
            >
              {translate('Adres dla WSJT-X')}: <code>{`${rig.preferences.host}:${rig.preferences.port}`}</code>
            </p>
            <DaemonAddressForm
              key={`${rig.preferences.host}:${rig.preferences.port}`}
              name="rigctld"
              host={rig.preferences.host}
              port={rig.preferences.port}
              onSave={(host, port) => void run({ command: 'rig', preferences: { ...rig.preferences, host, port } }).catch(() => {})}
            />
          </details>
        </>
      )}
    </div>
  );
}

function RadioRow(props: {
  name: string | null;
  facts: RigFacts;
  models: HamlibModels;
  ports: { device: string; label: string }[] | null;
  refreshPorts: () => void;
  open: boolean;
  onOpen: (open: boolean) => void;
  busy: boolean;
  testing: boolean;
  test: TestResult | null;
  onToggle: (on: boolean) => Promise<unknown>;
  onForget: () => void;
  onTest: () => void;
}) {
  const { name, facts, models } = props;
  const run = useRun();
  const { rig } = facts;
  const label = name ?? translate('Radio');
  const on = radioOn(facts, name);
  const [switchedOn, toggle] = useSwitchState(on, props.onToggle);
  const state = rowState(facts, name, {
    ports: props.ports?.map((p) => p.device) ?? null,
    testing: props.testing,
    test: props.test,
  });
  const launch = name === null ? null : launchOf(rig, name);
  const network = name === null ? null : networkOf(rig, name);
  const inUse = name !== null && same(name, facts.inUse);
  const awaiting = name !== null && facts.awaiting.some((a) => same(a, name));
  const [viaNetwork, setViaNetwork] = useState(!!network);
  const bodyId = `radio-${(name ?? 'shared').replace(/\W+/g, '-')}`;
  const setNetwork = (host: string, port: number) => {
    const others = (rig.preferences.radios ?? []).filter((r) => name === null || !same(r.name, name));
    void run(withRadios(rig, name === null ? others : [...others, { name, host, port }])).catch(() => {});
  };
  return (
    <li className={`radio-row ${state.tone}`}>
      <div className="radio-head">
        <button type="button" className="radio-toggle" aria-expanded={props.open} aria-controls={bodyId} onClick={() => props.onOpen(!props.open)}>
          <strong>{label}</strong>
          {inUse && (
            <span className="badge" title={translate('Wybrane w polu TRX na pasku radia')}>
              {translate('w użyciu')}
            </span>
          )}
          <span className="radio-summary">{rowSummary(rig, name, models.models)}</span>
          {state.state && (
            <span className={`radio-state ${state.tone}`}>
              <span className="dot" aria-hidden="true" />
              {state.state}
            </span>
          )}
        </button>
        <label className="radio-switch">
          <input
            type="checkbox"
            role="switch"
            aria-label={translate('Czytaj {0} przez CAT', { 0: label })}
            checked={switchedOn}
            disabled={props.busy}
            onChange={(e) => toggle(e.currentTarget.checked)}
          />
        </label>
      </div>
      {props.open && (
        <div className="radio-body" id={bodyId}>
          {on && state.detail && <p className="warning">{state.detail}</p>}
          {name !== null && (
            <fieldset className="radio-connection">
              <legend>{translate('Połączenie')}</legend>
              <label>
                <input
                  type="radio"
                  name={`${bodyId}-connection`}
                  checked={!viaNetwork}
                  onChange={() => {
                    setViaNetwork(false);
                    if (network)
                      void run(
                        withRadios(
                          rig,
                          (rig.preferences.radios ?? []).filter((r) => !same(r.name, name)),
                        ),
                      ).catch(() => {});
                  }}
                />
                {translate('Ten komputer')}
              </label>
              <label title={translate('Sieć: rigctld na innym komputerze, uruchomiony z opcją -T 0.0.0.0.')}>
                <input type="radio" name={`${bodyId}-connection`} checked={viaNetwork} onChange={() => setViaNetwork(true)} />
                {translate('Sieć (rigctld)')}
              </label>
            </fieldset>
          )}
          <div className="station-actions">
            {name !== null && launch && !inUse && !network && (
              <button type="button" disabled={props.testing} aria-label={translate('Sprawdź {0}', { 0: name })} onClick={props.onTest}>
                {props.testing ? translate('Sprawdzanie…') : translate('Sprawdź połączenie')}
              </button>
            )}
            {name !== null && (launch || network || awaiting) && (
              <button type="button" aria-label={translate('Usuń ustawienia {0}', { 0: name })} onClick={props.onForget}>
                {translate('Usuń ustawienia')}
              </button>
            )}
          </div>
          {name !== null && viaNetwork ? (
            <DaemonAddressForm
              name={name}
              host={network?.host ?? ''}
              port={network?.port ?? null}
              portPlaceholder={String(rig.preferences.port + 1)}
              onSave={setNetwork}
            />
          ) : (
            <LaunchEditor
              tool="rig"
              radio={name ?? undefined}
              launch={launch}
              enabled={on}
              models={models}
              ports={props.ports}
              refreshPorts={props.refreshPorts}
              daemon={inUse || name === null ? rig.daemon : undefined}
              port={rig.preferences.port}
            />
          )}
        </div>
      )}
    </li>
  );
}

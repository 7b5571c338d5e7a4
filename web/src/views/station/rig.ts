// The radios of the radio section: their names, which are on, what
// switching one on or off sends, and the state each row shows.
import type { Launch, RigView } from '../../generated/records';
import type { Snapshot } from '../../bridge/snapshot';
import type { Request } from '../../bridge';
import { translate } from '../../i18n';
import { daemonProblem, shortDevice, type HamlibModel } from './hamlib';

export type RigPreferences = RigView['preferences'];
export type NetworkRadio = NonNullable<RigPreferences['radios']>[number];

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
export const splitNames = (text: string | null | undefined) =>
  (text ?? '')
    .split(/[,;]/)
    .map((t) => t.trim())
    .filter((t) => t !== '');

// From the current settings and then every profile's: the radio choices,
// the equipment and the radio text; then the network radios. The first form
// of a name stays.
export function radioNames(snapshot: Pick<Snapshot, 'operating' | 'presets' | 'rig'>): string[] {
  const out: string[] = [];
  const add = (name: string) => {
    if (name !== '' && !out.some((n) => same(n, name))) out.push(name);
  };
  const operatings = [snapshot.operating, ...(snapshot.presets ?? []).map((p) => p.operating)];
  for (const op of operatings) {
    if (!op) continue;
    for (const c of op.rig_choices ?? []) splitNames(c).forEach(add);
    for (const e of op.equipment ?? []) splitNames(e.name).forEach(add);
    splitNames(op.my_rig).forEach(add);
  }
  for (const r of snapshot.rig?.preferences.radios ?? []) add(r.name.trim());
  return out;
}

export const radioInUse = (snapshot: Pick<Snapshot, 'operating'>) => splitNames(snapshot.operating?.my_rig)[0] ?? '';

export interface RigFacts {
  rig: RigView;
  names: string[];
  inUse: string;
  awaiting: string[];
}

export const launchOf = (rig: RigView, name: string): Launch | null => rig.launches.find((l) => same(l.radio, name))?.launch ?? null;
export const networkOf = (rig: RigView, name: string): NetworkRadio | null => (rig.preferences.radios ?? []).find((r) => same(r.name, name)) ?? null;

export const legacyMode = ({ rig, names }: RigFacts) =>
  rig.preferences.enabled && names.length > 0 && rig.launches.length === 0 && (rig.preferences.radios ?? []).length === 0;

// `name` null is the unnamed row, the shared connection.
export function radioOn(facts: RigFacts, name: string | null): boolean {
  const { rig } = facts;
  if (name === null) return rig.preferences.enabled;
  if (facts.awaiting.some((a) => same(a, name))) return true;
  if (!rig.preferences.enabled) return false;
  return !!networkOf(rig, name) || !!launchOf(rig, name)?.enabled || legacyMode(facts);
}

const rigRequest = (preferences: RigPreferences): Request<'rig'> => ({ command: 'rig', preferences });
export const withRadios = (rig: RigView, radios: NetworkRadio[]): Request<'rig'> => rigRequest({ ...rig.preferences, radios });
const otherRadios = (rig: RigView, name: string) => (rig.preferences.radios ?? []).filter((r) => !same(r.name, name));

// What switching a row sends, in order; `await` says the radio waits for its
// set-up (open its row) instead.
export function switchRadio(facts: RigFacts, name: string | null, on: boolean): { requests: Request[]; awaiting?: boolean } {
  const { rig } = facts;
  if (name === null) return { requests: [rigRequest({ ...rig.preferences, enabled: on })] };
  const launch = launchOf(rig, name);
  if (on) {
    const requests: Request[] = [];
    if (!rig.preferences.enabled) requests.push(rigRequest({ ...rig.preferences, enabled: true }));
    if (launch) {
      requests.push({ command: 'hamlib_launch', tool: 'rig', radio: name, launch: { ...launch, enabled: true } });
      return { requests };
    }
    return { requests, awaiting: true };
  }
  if (legacyMode(facts)) {
    const { host, port } = rig.preferences;
    const others = facts.names.filter((n) => !same(n, name)).map((n) => ({ name: n, host, port }));
    // No other radio to keep at the shared address: an empty list would
    // leave every radio read through it, this one too.
    if (others.length === 0) return { requests: [rigRequest({ ...rig.preferences, enabled: false })] };
    return { requests: [withRadios(rig, others)] };
  }
  const requests: Request[] = [];
  if (launch) requests.push({ command: 'hamlib_launch', tool: 'rig', radio: name, launch: { ...launch, enabled: false } });
  if (networkOf(rig, name)) requests.push(withRadios(rig, otherRadios(rig, name)));
  return { requests };
}

export function forgetRadio(facts: RigFacts, name: string): Request[] {
  const requests: Request[] = [];
  if (launchOf(facts.rig, name)) requests.push({ command: 'hamlib_launch', tool: 'rig', radio: name, launch: null });
  if (networkOf(facts.rig, name)) requests.push(withRadios(facts.rig, otherRadios(facts.rig, name)));
  return requests;
}

// 14074000 Hz as "14.074.00".
export function megahertz(hz: number): string {
  const whole = Math.floor(hz / 1_000_000);
  const rest = String(Math.floor(hz % 1_000_000)).padStart(6, '0');
  return `${whole}.${rest.slice(0, 3)}.${rest.slice(3, 5)}`;
}

export type Tone = 'ok' | 'warn' | 'muted' | '';
export interface RowState {
  state: string;
  tone: Tone;
  detail: string | null;
}

export interface TestResult {
  setup: string;
  ok: boolean;
  text: string;
}
export const setupKey = (launch: Launch | null) => (launch ? `${launch.model}|${launch.device}|${launch.speed}` : '');

export function rowState(
  facts: RigFacts,
  name: string | null,
  context: { ports: string[] | null; testing: boolean; test: TestResult | null },
): RowState {
  const { rig } = facts;
  if (context.testing) return { state: translate('sprawdzanie…'), tone: '', detail: null };
  const launch = name === null ? null : launchOf(rig, name);
  if (name !== null && context.test && context.test.setup === setupKey(launch)) {
    return context.test.ok
      ? { state: `${translate('działa')} · ${context.test.text}`, tone: 'ok', detail: null }
      : { state: translate('nie odpowiada'), tone: 'warn', detail: context.test.text };
  }
  if (!radioOn(facts, name)) return { state: translate('ręcznie'), tone: 'muted', detail: null };
  const network = name === null ? null : networkOf(rig, name);
  if (name !== null && !network && !launch?.enabled && !legacyMode(facts))
    return { state: translate('wybierz model i port'), tone: 'warn', detail: null };
  const missingPort =
    launch && context.ports !== null && launch.device !== '' && !context.ports.includes(launch.device)
      ? { state: translate('port niepodłączony'), tone: 'warn' as Tone, detail: translate('Brak portu {0} w komputerze.', { 0: launch.device }) }
      : null;
  if (name === null || facts.names.length === 0 || same(name, facts.inUse)) {
    const { status } = rig;
    if (status.connected && !status.error) {
      const parts = [translate('działa')];
      if (status.frequency_hz) parts.push(megahertz(status.frequency_hz));
      if (status.rig_mode) parts.push(status.rig_mode);
      return { state: parts.join(' · '), tone: 'ok', detail: null };
    }
    if (missingPort) return missingPort;
    const problem = daemonProblem(rig.daemon, status.connected, status.error);
    if (problem) return { state: translate('nie odpowiada'), tone: 'warn', detail: problem };
    return { state: translate('łączenie…'), tone: '', detail: null };
  }
  if (network) return { state: translate('przez sieć'), tone: '', detail: null };
  if (missingPort) return missingPort;
  if (context.ports !== null && context.ports.length > 0) return { state: translate('podłączone'), tone: 'ok', detail: null };
  return { state: '', tone: '', detail: null };
}

export function rowSummary(rig: RigView, name: string | null, models: readonly HamlibModel[]): string {
  if (name === null) return '—';
  const network = networkOf(rig, name);
  if (network) return `${network.host}:${network.port}`;
  const launch = launchOf(rig, name);
  if (launch) {
    const model = models.find((m) => m.id === launch.model);
    const parts = [model ? `${model.maker} ${model.name}` : `#${launch.model}`];
    if (launch.device) parts.push(shortDevice(launch.device));
    return parts.join(' · ');
  }
  return '—';
}

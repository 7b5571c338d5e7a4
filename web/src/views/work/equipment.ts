// The station's equipment without a page: the radios and antennas of a work
// profile, which antenna serves the radio and band in use, the antennas the
// operator chose by band, the lists the belt offers, the radio's state from
// the snapshot and the texts of the copy panel. Pinned by equipment.test.ts.
import type { RigView } from '../../bridge/snapshot';
import type { Antenna, HardwareForm, LaunchForm, Operating, RadioEquipment } from '../../generated/records';
import { translate } from '../../i18n';
import { readStoredObject, writeStorage } from '../../storage';

export type { Antenna, RadioEquipment, RigView };

export const MAX_RADIOS = 32;
export const MAX_ANTENNAS = 32;
export const AUTO = '__auto__';

const lower = (s: string) => s.toLowerCase();

// Split at "," and ";", trimmed, empties dropped, a later item equal to an
// earlier one but for letter case dropped.
export const splitChoices = (text: string): string[] => uniqueNames(text.split(/[,;]/));

// Trimmed, empties dropped, a later name equal to an earlier one but for
// letter case dropped.
function uniqueNames(names: readonly string[]): string[] {
  const out: string[] = [];
  for (const name of names) {
    const item = name.trim();
    if (item && !out.some((o) => lower(o) === lower(item))) out.push(item);
  }
  return out;
}

const hasEquipment = (o: Operating | undefined) => !!o?.equipment?.length;

// The radios the editor shows: the stored equipment, or one radio per
// listed rig carrying the listed antennas for every band.
export function equipmentOf(o: Operating): RadioEquipment[] {
  if (o.equipment?.length) return o.equipment.map(copyRadio);
  const rigs = o.rig_choices?.length ? o.rig_choices : splitChoices(o.my_rig);
  const antennas = o.antenna_choices?.length ? o.antenna_choices : splitChoices(o.my_antenna);
  return rigs.map((name) => ({ name, power: o.tx_pwr, antennas: antennas.map((a) => ({ name: a, bands: [] })) }));
}

// The names the contact editor suggests for its radio and antenna: the
// choice lists of the station settings and of every profile, the names in
// their equipment, then every name in `my_rig` / `my_antenna`; each name
// once whatever its letter case (the first form kept).
export function equipmentSuggestions(settings: readonly (Operating | undefined)[]): { rigs: string[]; antennas: string[] } {
  const all = settings.filter((o): o is Operating => !!o);
  const collect = (lists: string[][]) => uniqueNames(lists.flat());
  return {
    rigs: collect([
      ...all.map((o) => o.rig_choices ?? []),
      ...all.map((o) => (o.equipment ?? []).map((r) => r.name)),
      ...all.map((o) => splitChoices(o.my_rig ?? '')),
    ]),
    antennas: collect([
      ...all.map((o) => o.antenna_choices ?? []),
      ...all.map((o) => (o.equipment ?? []).flatMap((r) => r.antennas.map((a) => a.name))),
      ...all.map((o) => splitChoices(o.my_antenna ?? '')),
    ]),
  };
}

export const copyRadio = (r: RadioEquipment): RadioEquipment => ({
  name: r.name,
  power: r.power,
  antennas: r.antennas.map((a) => ({ name: a.name, bands: [...a.bands] })),
});

export function withEquipment(o: Operating, radios: RadioEquipment[], power = o.tx_pwr, antenna = o.my_antenna): Operating {
  const some = radios.length > 0;
  return {
    ...o,
    equipment: radios,
    rig_choices: radios.map((r) => r.name),
    my_rig: radios[0]?.name ?? '',
    tx_pwr: radios[0]?.power ?? power,
    my_antenna: some ? '' : antenna,
    antenna_choices: some ? [] : splitChoices(antenna),
    antenna_manual: false,
    antenna_custom: false,
    rig_custom: false,
  };
}

// ---- the antenna in use ----------------------------------------------------

export interface AntennaResolution {
  choices: string[];
  matches: string[];
  manual: boolean;
  custom: boolean;
  value: string;
}

export function resolveAntenna(
  equipment: readonly RadioEquipment[],
  rig: string,
  band: string,
  chosen: string | null,
  custom: boolean,
  remembered: string | null,
): AntennaResolution {
  const radio = equipment.find((r) => lower(r.name) === lower(rig));
  const matches = (radio?.antennas ?? []).filter((a) => a.bands.length === 0 || a.bands.some((b) => lower(b) === lower(band))).map((a) => a.name);
  const manual = !!chosen && (custom || matches.includes(chosen));
  let value = '';
  if (manual) value = chosen!;
  else if (matches.length === 1) value = matches[0];
  else if (remembered && matches.includes(remembered)) value = remembered;
  return { choices: matches, matches, manual, custom: manual && custom, value };
}

const antennaKey = (rig: string, band: string) => `${lower(rig.trim())}|${lower(band)}`;

// The antenna the operator chose last for a radio and band.
export const BAND_ANTENNAS_KEY = 'korvale.bandAntennas';

const readBandAntennas = () => readStoredObject('local', BAND_ANTENNAS_KEY) as Record<string, string>;

export function rememberedAntenna(rig: string, band: string): string | null {
  const v = readBandAntennas()[antennaKey(rig, band)];
  return typeof v === 'string' ? v : null;
}

export function rememberAntenna(rig: string, band: string, antenna: string | null): void {
  if (!rig.trim() || !band) return;
  const map = readBandAntennas();
  if (antenna === null) delete map[antennaKey(rig, band)];
  else map[antennaKey(rig, band)] = antenna;
  writeStorage('local', BAND_ANTENNAS_KEY, JSON.stringify(map));
}

// ---- the belt's equipment ---------------------------------------------------

// The station part of the belt; the work screen's belt adds band, mode and
// frequency to it.
export interface BeltEquipment {
  band: string;
  power: string;
  rig: string;
  antenna: string;
  antennaManual: boolean;
  antennaCustom: boolean;
  rigCustom: boolean;
}

// The belt's equipment as the settings hold it. The back end keeps an
// antenna among several only when it is marked manual, so a remembered one
// is sent that way (`settingsManual`); read back it is automatic again.
export function beltEquipmentOf(o: Operating | undefined): Omit<BeltEquipment, 'band' | 'power'> {
  const rig = o?.rig_custom ? o.my_rig : (splitChoices(o?.my_rig ?? '')[0] ?? '');
  const antenna = o?.antenna_custom ? o.my_antenna : (splitChoices(o?.my_antenna ?? '')[0] ?? '');
  const remembered = hasEquipment(o) && !!o!.antenna_manual && !o!.antenna_custom && antenna !== '' && antenna === rememberedAntenna(rig, o!.band);
  return { rig, antenna, antennaManual: !!o?.antenna_manual && !remembered, antennaCustom: !!o?.antenna_custom, rigCustom: !!o?.rig_custom };
}

// The manual flag the settings need: the back end picks an antenna by
// itself only when one serves the band.
export const settingsManual = (r: AntennaResolution) => r.manual || (r.value !== '' && r.matches.length > 1);

export function rigList(o: Operating | undefined): string[] {
  if (!o) return [];
  if (o.equipment?.length) return o.equipment.map((r) => r.name);
  if (o.rig_choices?.length) return o.rig_choices;
  if (o.rig_custom) return [];
  return splitChoices(o.my_rig);
}

export function beltResolution<B extends BeltEquipment>(o: Operating | undefined, belt: B): AntennaResolution | null {
  if (!o?.equipment?.length) return null;
  return resolveAntenna(
    o.equipment,
    belt.rig,
    belt.band,
    belt.antennaManual ? belt.antenna : null,
    belt.antennaCustom,
    rememberedAntenna(belt.rig, belt.band),
  );
}

export function antennaList(o: Operating | undefined, resolution: AntennaResolution | null): string[] {
  if (resolution) return resolution.choices;
  if (!o) return [];
  if (o.antenna_choices?.length) return o.antenna_choices;
  if (o.antenna_custom) return [];
  return splitChoices(o.my_antenna);
}

export const antennaInEffect = <B extends BeltEquipment>(belt: B, resolution: AntennaResolution | null) =>
  resolution ? resolution.value : belt.antenna;

// Resolves the antenna again after a change of band, frequency or radio.
export function resolveBelt<B extends BeltEquipment>(o: Operating | undefined, belt: B): B {
  const r = beltResolution(o, belt);
  if (!r) return belt;
  if (r.value === belt.antenna && r.manual === belt.antennaManual && r.custom === belt.antennaCustom) return belt;
  return { ...belt, antenna: r.value, antennaManual: r.manual, antennaCustom: r.custom };
}

export function beltWithRig<B extends BeltEquipment>(o: Operating | undefined, belt: B, rig: string): B {
  const next = { ...belt, rig, rigCustom: !rigList(o).includes(rig) };
  if (!hasEquipment(o)) return next;
  const power = o!.equipment!.find((r) => r.name === rig)?.power;
  return resolveBelt(o, { ...next, power: power || belt.power, antenna: '', antennaManual: false, antennaCustom: false });
}

// Typed: the operator's own word, not resolved until the next change.
export function beltWithTypedAntenna<B extends BeltEquipment>(o: Operating | undefined, belt: B, antenna: string): B {
  const list = antennaList(o, beltResolution(o, belt));
  return { ...belt, antenna, antennaManual: true, antennaCustom: !list.includes(antenna) };
}

// Chosen in the select, the automatic entry included. With several
// antennas for the band the choice is remembered for the radio and band.
export function beltWithChosenAntenna<B extends BeltEquipment>(o: Operating | undefined, belt: B, choice: string): B {
  const resolution = beltResolution(o, belt);
  const auto = choice === AUTO;
  if (resolution && resolution.matches.length > 1) {
    rememberAntenna(belt.rig, belt.band, !auto && resolution.matches.includes(choice) ? choice : null);
  }
  const list = antennaList(o, resolution);
  return resolveBelt(o, {
    ...belt,
    antenna: auto ? '' : choice,
    antennaManual: !auto,
    antennaCustom: !auto && choice !== '' && !list.includes(choice),
  });
}

// The text of the select's automatic entry: the only match, the antenna in
// effect among several (or "?"), or "—" for none.
export function autoLabel(resolution: AntennaResolution): string {
  const { matches } = resolution;
  if (matches.length === 1) return `Auto · ${matches[0]}`;
  if (matches.length > 1) return `Auto · ${resolution.value || '?'}`;
  return 'Auto · —';
}

export function antennaTitle(resolution: AntennaResolution): string {
  if (resolution.manual && resolution.custom) return translate('własny wpis');
  if (resolution.manual) return translate('Wybór ręczny · na pasmach tej anteny');
  if (resolution.matches.length > 1) return translate('Kilka anten pasuje do pasma. Wybierz antenę ręcznie.');
  if (resolution.value) return translate('Antena z profilu, według radia i pasma.');
  return translate('Brak przypisania anteny do tego pasma.');
}

// ---- the radio ----------------------------------------------------------------

export interface RigState {
  inUse: boolean;
  canTune: boolean;
}

export function rigState(view: RigView | undefined): RigState {
  const inUse = !!view?.preferences?.enabled && !!view.status?.connected && !view.status.error;
  return { inUse, canTune: inUse && !!view?.preferences?.tune };
}

export const rigAddress = (view: RigView) => view.status?.address || `${view.preferences?.host ?? ''}:${view.preferences?.port ?? ''}`;

// Minutes since the band or frequency was typed.
export const formatAge = (minutes: number) =>
  minutes < 120 ? translate('{0} min', { 0: minutes }) : translate('{0} h', { 0: Math.floor(minutes / 60) });

export const STALE_MINUTES = 30;

// ---- the profile dialog -------------------------------------------------------

// The settings the dialog starts from: with equipment the first radio is
// the one in use, without it the lists show as the texts the fields edit.
export function settingsForDialog(o: Operating): Operating {
  if (o.equipment?.length) {
    return {
      ...o,
      my_rig: o.equipment[0].name,
      tx_pwr: o.equipment[0].power,
      rig_choices: o.equipment.map((r) => r.name),
      my_antenna: '',
      antenna_choices: [],
      antenna_manual: false,
      antenna_custom: false,
      rig_custom: false,
    };
  }
  return {
    ...o,
    my_rig: o.rig_choices?.length ? o.rig_choices.join(', ') : o.my_rig,
    my_antenna: o.antenna_choices?.length ? o.antenna_choices.join(', ') : o.my_antenna,
  };
}

export function settingsForSave(o: Operating): Operating {
  const equipment = (o.equipment ?? []).map((r) => ({
    name: r.name.trim(),
    power: r.power.trim(),
    antennas: r.antennas.map((a) => ({ name: a.name.trim(), bands: a.bands })),
  }));
  // the radio in use and the list follow the trimmed names
  if (equipment.length) return { ...o, equipment, rig_choices: equipment.map((r) => r.name), my_rig: equipment[0].name, tx_pwr: equipment[0].power };
  return { ...o, equipment, rig_choices: [], antenna_choices: [] };
}

// A typed power: digits with one optional point; a comma reads as the point.
export function typedPower(text: string): string | null {
  const t = text.replace(',', '.');
  return /^\d*(\.\d*)?$/.test(t) ? t : null;
}

// ---- copying from another profile ---------------------------------------------

// What the page sends of a profile's radio and rotator connections.
export type Launch = LaunchForm;
export type Hardware = HardwareForm;

export interface EquipmentSource {
  logbook: string;
  logbook_name: string;
  profile: string;
  profile_name: string;
  equipment: RadioEquipment[];
  tx_pwr: string;
  my_antenna: string;
  hardware: Hardware;
}

export const sourceValue = (s: EquipmentSource) => `${s.logbook}:${s.profile}`;

// The answer of the shell, without the profile being edited; anything that
// is not a list reads as none.
export function copySources(answer: unknown, current: string | null): EquipmentSource[] {
  if (!Array.isArray(answer)) return [];
  return (answer as EquipmentSource[]).filter((s) => s && typeof s === 'object' && s.profile !== current);
}

// The sources by logbook, each logbook once, in the order first met.
export function sourceGroups(sources: readonly EquipmentSource[]): { logbook: string; name: string; sources: EquipmentSource[] }[] {
  const groups: { logbook: string; name: string; sources: EquipmentSource[] }[] = [];
  for (const s of sources) {
    let group = groups.find((g) => g.logbook === s.logbook);
    if (!group) groups.push((group = { logbook: s.logbook, name: s.logbook_name, sources: [] }));
    group.sources.push(s);
  }
  return groups;
}

export function equipmentPreview(s: EquipmentSource): string[] {
  if (!s.equipment?.length) {
    const parts = [s.tx_pwr ? `${s.tx_pwr} W` : '', s.my_antenna].filter(Boolean);
    return [parts.length ? parts.join(' · ') : translate('Bez sprzętu')];
  }
  return s.equipment.map((r) => {
    const antennas = r.antennas.length
      ? r.antennas.map((a) => `${a.name} (${a.bands.length ? a.bands.join(', ') : translate('wszystkie pasma')})`).join(' · ')
      : translate('Bez anten');
    return `${r.name}${r.power ? ` · ${r.power} W` : ''} · ${antennas}`;
  });
}

const onOff = (on: boolean | undefined) => (on ? translate('włączony') : translate('wyłączony'));
const launchText = (who: string, l: Launch) =>
  `${who} · Hamlib ${l.model ?? 0} · ${l.device ?? ''}${l.enabled === false ? ` · ${translate('wyłączony')}` : ''}`;

export function connectionsPreview(h: Hardware): string[] {
  const lines = [`CAT: ${onOff(h.rig?.enabled)} · ${h.rig?.host ?? ''}:${h.rig?.port ?? ''}`];
  for (const r of h.rig?.radios ?? []) lines.push(`${r.name} · ${r.host}:${r.port}`);
  for (const l of h.rig_launch ?? []) lines.push(launchText(l.radio || 'CAT', l.launch));
  const rotor = h.rotor ?? {};
  lines.push(`${translate('Rotor')}: ${onOff(rotor.enabled)} · ${rotor.host ?? ''}:${rotor.port ?? ''}`);
  if (rotor.connection) {
    lines.push(`${translate('Połączenie')}: ${rotor.connection === 'local' ? translate('Ten komputer') : translate('Zewnętrzny rotctld')}`);
  }
  if (rotor.min_az != null && rotor.max_az != null) {
    lines.push(`${translate('Minimalny azymut')}: ${rotor.min_az}° · ${translate('Maksymalny azymut')}: ${rotor.max_az}°`);
  }
  if (rotor.park_azimuth != null) {
    lines.push(`${translate('Pozycja parkowania')}: ${rotor.park_azimuth}°${rotor.park_on_exit ? ` · ${translate('Parkuj przy zamykaniu')}` : ''}`);
  }
  if (h.rotor_launch) lines.push(launchText(translate('Rotor'), h.rotor_launch));
  return lines;
}

// A deep copy, so that later edits of the source cannot reach the dialog.
export const copyHardware = (h: Hardware): Hardware => JSON.parse(JSON.stringify(h)) as Hardware;

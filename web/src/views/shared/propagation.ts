// The propagation path of a contact and, for a satellite, the satellite and
// its mode: the paths offered, their short captions, and a change of path.
export const PROPAGATION_MODES: readonly (readonly [string, string])[] = [
  ['ES', 'Es — sporadyczna E'],
  ['TR', 'Tropo'],
  ['MS', 'Meteor scatter'],
  ['AUR', 'Zorza (Aurora)'],
  ['AUE', 'Aurora-E'],
  ['EME', 'EME — odbicie od Księżyca'],
  ['F2', 'F2'],
  ['TEP', 'TEP — transekwatorialna'],
  ['FAI', 'FAI'],
  ['AS', 'Rozproszenie na samolotach'],
  ['RS', 'Rozproszenie deszczowe'],
  ['BS', 'Rozproszenie wsteczne'],
  ['SAT', 'Satelita'],
  ['RPT', 'Przemiennik'],
  ['LOS', 'Bezpośrednio (LOS)'],
];

const PROPAGATION_SHORT: Record<string, string> = { ES: 'Es', TR: 'Tropo', AUR: 'Aurora' };

export const propagationShort = (mode: string) => (mode ? (PROPAGATION_SHORT[mode] ?? mode) : '—');

// A new path: only a satellite keeps the satellite and its mode.
export function withPropagation(fields: Record<string, string>, mode: string): Record<string, string> {
  const next = { ...fields };
  if (mode) next.PROP_MODE = mode;
  else delete next.PROP_MODE;
  if (mode !== 'SAT') {
    delete next.SAT_NAME;
    delete next.SAT_MODE;
  }
  return next;
}

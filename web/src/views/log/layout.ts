// The log table's columns and the operator's stored layout of them: which
// exist, how a stored layout is repaired when the columns change, and how a
// saved one keeps the columns of programs that are switched off.
// Cases: layout.test.ts.
import { translate } from '../../i18n';
import { readStorage, writeStorage } from '../../storage';

export type Density = 'compact' | 'normal' | 'comfortable';

export interface TableColumn {
  id: string;
  label: string;
  width: number;
  visible: boolean;
  pinned: boolean;
  reference?: { program: string; side: 'local' | 'remote' };
  field?: string;
}

export interface TableLayout {
  version: 3;
  columns: TableColumn[];
  density: Density;
}

export const LAYOUT_KEY = 'korvale.table.v2';
export const layoutKey = (preferenceKey: string) => `${LAYOUT_KEY}:${preferenceKey || 'default'}`;

export const MAX_WIDTH = 800;
export const leastWidth = (id: string) => (id === 'confirmations' ? 110 : 64);
export const clampWidth = (id: string, width: number) => Math.min(MAX_WIDTH, Math.max(leastWidth(id), width === 0 ? 64 : width));

export const ALWAYS_VISIBLE = new Set(['time', 'call']);
export const SORTABLE = new Set(['time', 'call', 'band', 'mode']);

// The program rules the table reads: a reference program or a counted field.
export interface ProgramInfo {
  id?: string;
  active?: boolean;
  signed?: boolean;
  role?: string;
  reference_program?: string | null;
  counted_field?: { name: string; label?: string } | null;
}

export function programColumns(programs: readonly ProgramInfo[] = []): TableColumn[] {
  const out: TableColumn[] = [];
  for (const p of programs) {
    if (!p.active || !p.signed) continue;
    if (p.reference_program) {
      const side = p.role === 'activator' ? 'local' : 'remote';
      const id = `program:reference:${side}:${p.reference_program}`;
      const column: TableColumn = {
        id,
        label: side === 'local' ? translate('Moja referencja {0}', { 0: p.reference_program }) : p.reference_program,
        width: 120,
        visible: true,
        pinned: false,
        reference: { program: p.reference_program, side },
      };
      const at = out.findIndex((c) => c.id === id);
      if (at >= 0) out[at] = column;
      else out.push(column);
    }
    if (p.counted_field) {
      const id = `program:field:${p.counted_field.name}`;
      if (!out.some((c) => c.id === id)) {
        out.push({ id, label: p.counted_field.label || p.counted_field.name, width: 120, visible: true, pinned: false, field: p.counted_field.name });
      }
    }
  }
  return out;
}

export function defaultColumns(listener: boolean, programs: readonly ProgramInfo[] = []): TableColumn[] {
  const c = (id: string, label: string, width: number, visible = true): TableColumn => ({ id, label, width, visible, pinned: false });
  return [
    c('time', translate('Data · UTC'), 140),
    c('call', translate('Znak'), 105),
    c('with', translate('QSO z'), 105, listener),
    c('country', translate('Kraj'), 140),
    c('band', translate('Pasmo'), 62),
    c('mode', translate('Em.'), 64),
    c('reports', 'RST', 72),
    c('grid', translate('Lokator'), 84, false),
    c('distance', 'km', 96, false),
    c('state', translate('Stan'), 80, false),
    c('county', translate('Powiat'), 110, false),
    ...programColumns(programs),
    c('references', translate('Referencje'), 140),
    c('news', 'New one', 84),
    c('confirmations', 'QSL', 110),
    c('note', translate('Notatka'), 200),
  ];
}

export const defaultLayout = (listener: boolean, programs: readonly ProgramInfo[] = []): TableLayout => ({
  version: 3,
  columns: defaultColumns(listener, programs),
  density: 'compact',
});

const DENSITIES: readonly Density[] = ['compact', 'normal', 'comfortable'];

// Repairs a stored layout against the columns that exist now.
export function repairLayout(stored: unknown, listener: boolean, programs: readonly ProgramInfo[] = []): TableLayout {
  const defaults = defaultColumns(listener, programs);
  try {
    const s = stored as { version?: unknown; columns?: unknown; density?: unknown } | null;
    if (!s || typeof s !== 'object' || !Array.isArray(s.columns)) return defaultLayout(listener, programs);
    const byId = new Map(defaults.map((c) => [c.id, c]));
    const seen = new Set<string>();
    const columns: TableColumn[] = [];
    for (const raw of s.columns as unknown[]) {
      const e = raw as Partial<TableColumn> | null;
      if (!e || typeof e !== 'object' || typeof e.id !== 'string' || seen.has(e.id)) continue;
      const base = byId.get(e.id) ?? (e.id.startsWith('program:') && typeof e.label === 'string' ? (e as TableColumn) : undefined);
      if (!base) continue;
      seen.add(e.id);
      let width = base.width;
      const fallBack = (e.id === 'news' && e.width === 96) || (e.id === 'distance' && e.width === 64 && s.version !== 3);
      if (typeof e.width === 'number' && Number.isFinite(e.width) && !fallBack) {
        width = Math.min(MAX_WIDTH, Math.max(leastWidth(e.id), e.width));
      } else if (!byId.has(e.id)) width = 120;
      columns.push({
        ...base,
        visible: ALWAYS_VISIBLE.has(e.id) || e.visible === true,
        pinned: e.pinned === true,
        width,
      });
    }
    // A column that is new since the layout was stored goes after its
    // nearest default neighbour before it.
    defaults.forEach((d, i) => {
      if (seen.has(d.id)) return;
      let at = 0;
      for (let j = i - 1; j >= 0; j--) {
        const k = columns.findIndex((c) => c.id === defaults[j].id);
        if (k >= 0) {
          at = k + 1;
          break;
        }
      }
      columns.splice(at, 0, { ...d });
      seen.add(d.id);
    });
    const density = DENSITIES.includes(s.density as Density) ? (s.density as Density) : 'compact';
    return { version: 3, columns, density };
  } catch {
    return defaultLayout(listener, programs);
  }
}

export function loadTableLayout(preferenceKey: string, listener: boolean, programs: readonly ProgramInfo[] = []): TableLayout {
  const text = readStorage('local', layoutKey(preferenceKey));
  if (text === null) return defaultLayout(listener, programs);
  try {
    return repairLayout(JSON.parse(text), listener, programs);
  } catch {
    return defaultLayout(listener, programs);
  }
}

// The columns the table and the settings list show: program columns only
// while their program is active.
export function shownColumns(layout: TableLayout, programs: readonly ProgramInfo[] = []): TableColumn[] {
  const live = new Set(programColumns(programs).map((c) => c.id));
  return layout.columns.filter((c) => !c.id.startsWith('program:') || live.has(c.id));
}

// The layout the settings dialog saves: its listed columns with the hidden
// program columns of the old layout put back after their nearest preceding
// neighbour that is still there.
export function layoutToSave(old: TableLayout, listed: TableColumn[], density: Density): TableLayout {
  const columns = listed.map((c) => ({ ...c, width: clampWidth(c.id, c.width) }));
  const ids = new Set(columns.map((c) => c.id));
  old.columns.forEach((c, i) => {
    if (ids.has(c.id) || !c.id.startsWith('program:')) return;
    let at = 0;
    for (let j = i - 1; j >= 0; j--) {
      const k = columns.findIndex((x) => x.id === old.columns[j].id);
      if (k >= 0) {
        at = k + 1;
        break;
      }
    }
    columns.splice(at, 0, { ...c });
    ids.add(c.id);
  });
  return { version: 3, columns, density };
}

export function writeTableLayout(preferenceKey: string, layout: TableLayout): boolean {
  return writeStorage('local', layoutKey(preferenceKey), JSON.stringify(layout));
}

export type Preset = 'custom' | 'references' | 'minimal' | 'operator';
const PRESET_VISIBLE: Record<'references' | 'minimal', readonly string[]> = {
  references: ['time', 'call', 'references', 'grid', 'band'],
  minimal: ['time', 'call', 'band', 'mode'],
};

export function presetColumns(preset: Preset, listener: boolean, programs: readonly ProgramInfo[] = []): TableColumn[] {
  const columns = shownColumns(defaultLayout(listener, programs), programs);
  if (preset === 'custom' || preset === 'operator') return columns;
  const visible = new Set(PRESET_VISIBLE[preset]);
  return columns.map((c) => ({ ...c, visible: visible.has(c.id) }));
}

// Geometry: each visible column's least width and the left offset of the
// pinned ones.
export function columnGeometry(columns: readonly TableColumn[]) {
  const visible = columns.filter((c) => c.visible);
  const last = visible[visible.length - 1];
  let left = 0;
  let total = 0;
  const cells = visible.map((c) => {
    const least = c === last && c.id === 'note' ? Math.min(c.width, 110) : c.width;
    const cell = { column: c, least, fill: c === last && c.id === 'note', left: c.pinned ? left : undefined };
    if (c.pinned) left += c.width;
    total += least;
    return cell;
  });
  return { cells, total };
}

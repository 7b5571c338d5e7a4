// Edits a copy of the table layout: visibility, order, width, pinning and
// row density. Saving writes it to local storage; a failed write keeps it
// for this session.
import { useState } from 'react';

import { ModalDialog } from '../../components/ModalDialog';
import { translate } from '../../i18n';
import {
  ALWAYS_VISIBLE,
  clampWidth,
  layoutToSave,
  leastWidth,
  MAX_WIDTH,
  presetColumns,
  shownColumns,
  writeTableLayout,
  type Density,
  type Preset,
  type ProgramInfo,
  type TableColumn,
  type TableLayout,
} from './layout';

export function TableSettingsDialog(props: {
  layout: TableLayout;
  listener: boolean;
  programs: readonly ProgramInfo[];
  preferenceKey: string;
  onSaved: (layout: TableLayout, feedback: string) => void;
  onClose: () => void;
}) {
  const [columns, setColumns] = useState<TableColumn[]>(() => shownColumns(props.layout, props.programs).map((c) => ({ ...c })));
  const [density, setDensity] = useState<Density>(props.layout.density);
  const [preset, setPreset] = useState<Preset>('custom');

  const change = (i: number, patch: Partial<TableColumn>) => setColumns((cs) => cs.map((c, j) => (j === i ? { ...c, ...patch } : c)));
  const move = (i: number, by: -1 | 1) =>
    setColumns((cs) => {
      const next = [...cs];
      [next[i], next[i + by]] = [next[i + by], next[i]];
      return next;
    });

  const save = () => {
    const layout = layoutToSave(props.layout, columns, density);
    const written = writeTableLayout(props.preferenceKey, layout);
    props.onSaved(
      layout,
      written ? translate('Zapisano ustawienia tabeli.') : translate('Układ zmieniony na tę sesję. Nie udało się zapisać ustawień przeglądarki.'),
    );
  };

  return (
    <ModalDialog title={translate('Ustawienia tabeli')} onClose={props.onClose} className="table-settings">
      <p className="hint">
        {translate(
          'Widoczność, kolejność, szerokość i przypięcie. Data UTC i znak pozostają widoczne. Eksport ADIF zawiera dane niezależnie od układu tabeli.',
        )}
      </p>
      <label className="field">
        <span>{translate('Gotowy układ')}</span>
        <select
          value={preset}
          onChange={(e) => {
            const p = e.currentTarget.value as Preset;
            setPreset(p);
            setColumns(presetColumns(p, props.listener, props.programs));
          }}
        >
          <option value="custom">{translate('Własny')}</option>
          <option value="references">{translate('Referencje')}</option>
          <option value="minimal">{translate('Minimalny')}</option>
          <option value="operator">{translate('Operatorski')}</option>
        </select>
      </label>
      <ol className="column-list">
        {columns.map((c, i) => (
          <li key={c.id}>
            <label className="column-visible">
              <input
                type="checkbox"
                checked={ALWAYS_VISIBLE.has(c.id) || c.visible}
                disabled={ALWAYS_VISIBLE.has(c.id)}
                onChange={(e) => change(i, { visible: e.currentTarget.checked })}
              />
              {c.label}
            </label>
            <input
              type="number"
              className="column-width"
              aria-label={translate('Szerokość: {0}', { 0: c.label })}
              min={leastWidth(c.id)}
              max={MAX_WIDTH}
              value={c.width}
              onChange={(e) => change(i, { width: Number(e.currentTarget.value) || 0 })}
              onBlur={() => change(i, { width: clampWidth(c.id, c.width) })}
            />
            <span className="hint">px</span>
            <label className="column-pin">
              <input
                type="checkbox"
                aria-label={translate('Przypnij: {0}', { 0: c.label })}
                checked={c.pinned}
                onChange={(e) => change(i, { pinned: e.currentTarget.checked })}
              />
              <span aria-hidden="true">{translate('Przypnij')}</span>
            </label>
            <button
              type="button"
              className="quiet"
              aria-label={translate('Przesuń w górę: {0}', { 0: c.label })}
              disabled={i === 0}
              onClick={() => move(i, -1)}
            >
              ↑
            </button>
            <button
              type="button"
              className="quiet"
              aria-label={translate('Przesuń w dół: {0}', { 0: c.label })}
              disabled={i === columns.length - 1}
              onClick={() => move(i, 1)}
            >
              ↓
            </button>
          </li>
        ))}
      </ol>
      <fieldset className="density">
        <legend>{translate('Gęstość wierszy')}</legend>
        {(
          [
            ['compact', translate('Zwarta')],
            ['normal', translate('Standardowa')],
            ['comfortable', translate('Wygodna')],
          ] as const
        ).map(([value, label]) => (
          <label key={value}>
            <input type="radio" name="density" checked={density === value} onChange={() => setDensity(value)} />
            {label}
          </label>
        ))}
      </fieldset>
      <div className="modal-actions">
        <button
          type="button"
          className="quiet"
          onClick={() => {
            setColumns(presetColumns('custom', props.listener, props.programs));
            setDensity('compact');
            setPreset('custom');
          }}
        >
          {translate('Przywróć domyślne')}
        </button>
        <button type="button" onClick={props.onClose}>
          {translate('Anuluj')}
        </button>
        <button type="button" className="primary" onClick={save}>
          {translate('Zapisz widok')}
        </button>
      </div>
    </ModalDialog>
  );
}

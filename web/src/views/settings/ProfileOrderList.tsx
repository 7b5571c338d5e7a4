// The work profiles in the operator's order: move them up and down, open
// one's set-up on the work screen's dialog, or add one.
import { useEffect, useState } from 'react';

import type { Snapshot } from '../../bridge/snapshot';
import { Icon, PlusLabel } from '../../components/Icon';
import { formatLocator } from '../../geo/locator';
import { translate } from '../../i18n';
import { onPresetOrder, readPresetOrder, requestProfileEdit, sortByOrder, storePresetOrder } from '../shared/presetOrder';
import { moveId } from './settingsLogic';

export function ProfileOrderList(props: { data: Snapshot }) {
  const { data } = props;
  const [order, setOrder] = useState(readPresetOrder);
  useEffect(() => onPresetOrder(() => setOrder(readPresetOrder())), []);
  const presets = sortByOrder(data.presets ?? [], order);
  const ids = presets.map((p) => p.id);
  const places = data.preset_places ?? {};
  const self = data.device?.id;
  const deviceName = (id: string) => data.devices?.find((d) => d.device.id === id)?.device.name ?? '';
  const move = (id: string, step: -1 | 1) => storePresetOrder(moveId(ids, id, step));

  return (
    <div className="settings-body">
      <ul className="profile-order">
        {presets.map((p, i) => {
          const place = places[p.id];
          const locator = p.operating.my_gridsquare ? ` · ${formatLocator(p.operating.my_gridsquare)}` : '';
          return (
            <li key={p.id}>
              <Icon name={p.operating.icon || 'station'} size={16} />
              <span className="profile-order-name">
                <strong>{p.name}</strong>
                <span className="mono">
                  {p.operating.station_callsign}
                  {locator}
                </span>
                {place && (
                  <span className="hint">
                    {place === self ? translate('Profil tylko na tym komputerze') : translate('Profil tylko na: {0}', { 0: deviceName(place) })}
                  </span>
                )}
              </span>
              <span className="profile-order-actions">
                <button type="button" aria-label={translate('Przesuń w górę: {0}', { 0: p.name })} disabled={i === 0} onClick={() => move(p.id, -1)}>
                  {translate('Wyżej')}
                </button>
                <button
                  type="button"
                  aria-label={translate('Przesuń w dół: {0}', { 0: p.name })}
                  disabled={i === presets.length - 1}
                  onClick={() => move(p.id, 1)}
                >
                  {translate('Niżej')}
                </button>
                <button type="button" aria-label={translate('Edytuj ustawienia {0}', { 0: p.name })} onClick={() => requestProfileEdit(p.id)}>
                  {translate('Edytuj ustawienia')}
                </button>
              </span>
            </li>
          );
        })}
      </ul>
      <button type="button" onClick={() => requestProfileEdit(null)}>
        <PlusLabel text={translate('＋ Dodaj profil')} />
      </button>
    </div>
  );
}

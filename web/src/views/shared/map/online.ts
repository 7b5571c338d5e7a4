// Whether the maps add the online detail map: on unless the operator turned
// it off in the settings. Read once when a map is made.
import { readStorage, writeStorage } from '../../../storage';

export const MAP_ONLINE_KEY = 'korvale.map.online';

export const mapOnline = (): boolean => readStorage('local', MAP_ONLINE_KEY) !== 'off';

export function setMapOnline(on: boolean): void {
  writeStorage('local', MAP_ONLINE_KEY, on ? null : 'off');
}

// Whether the maps take the detailed base map from the internet: on unless
// the operator turned it off; a storage that cannot be read counts as on.
import { readStorage, writeStorage } from '../../storage';

export const MAP_ONLINE_KEY = 'korvale.map.online';

export const readMapOnline = (): boolean => readStorage('local', MAP_ONLINE_KEY) !== 'off';

export const storeMapOnline = (on: boolean): boolean => writeStorage('local', MAP_ONLINE_KEY, on ? null : 'off');

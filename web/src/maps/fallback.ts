// The detail map's fallback: a detail source that keeps failing leaves the
// built-in world in charge, so the map stays usable without the network.
import type { Map as MapLibreMap } from 'maplibre-gl';

import { DETAIL_SOURCE } from './style';

const TOLERATED_TILE_ERRORS = 2;

// Counts errors of the detail source on `map`: the third tile error, or any
// error of the source without a tile, hides the detail layers, gives the
// built-in coast and borders every zoom again and calls onFail, once.
export function keepBuiltIn(map: MapLibreMap, onFail: () => void): void {
  let tileErrors = 0;
  let failed = false;
  map.on('error', (e) => {
    const event = e as { sourceId?: string; tile?: unknown };
    if (failed || event.sourceId !== DETAIL_SOURCE) return;
    if (event.tile && ++tileErrors <= TOLERATED_TILE_ERRORS) return;
    failed = true;
    for (const layer of map.getStyle().layers ?? []) {
      if (layer.id.startsWith('detail-')) map.setLayoutProperty(layer.id, 'visibility', 'none');
    }
    for (const id of ['coast', 'borders']) if (map.getLayer(id)) map.setLayerZoomRange(id, 0, 24);
    onFail();
  });
}

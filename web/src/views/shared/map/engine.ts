// The map library with its worker served from the page's own files, and the
// two protocols through which it reads the detail map: the archive's byte
// ranges and the label glyphs, both fetched by the back end.
import * as maplibregl from 'maplibre-gl';
import workerUrl from 'maplibre-gl/dist/maplibre-gl-worker.mjs?worker&url';
import 'maplibre-gl/dist/maplibre-gl.css';
import { PMTiles, Protocol, type RangeResponse, type Source } from 'pmtiles';

import { basemapPart } from '../../../bridge';
import { ARCHIVE_KEY, glyphPart } from './pieces';

class ShellSource implements Source {
  getKey = () => ARCHIVE_KEY;
  async getBytes(offset: number, length: number): Promise<RangeResponse> {
    return { data: await basemapPart({ kind: 'range', offset, length }) };
  }
}

const loadGlyphs = async (url: string) => ({ data: await basemapPart(glyphPart(url)) });

let registered = false;
function register() {
  if (registered) return;
  registered = true;
  maplibregl.setWorkerUrl(workerUrl);
  // Two workers, whatever the machine reports: the built-in world and the
  // log's marks are tiled side by side, and no more worker scripts are
  // started than there are sources with much to tile.
  maplibregl.setWorkerCount(2);
  const protocol = new Protocol();
  protocol.add(new PMTiles(new ShellSource()));
  maplibregl.addProtocol('pmtiles', protocol.tile);
  maplibregl.addProtocol('korvale-glyphs', (params: { url: string }) => loadGlyphs(params.url));
}
register();

export { maplibregl };
export type { Map as MapLibreMap } from 'maplibre-gl';

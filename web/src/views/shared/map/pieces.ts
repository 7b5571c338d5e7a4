// The base-map pieces the map library asks for, as the back end's basemap
// command takes them.
import type { BasemapPart } from '../../../bridge';

export const ARCHIVE_KEY = 'korvale-basemap';
const GLYPH_URL = /^korvale-glyphs:\/\/([^/]+)\/(\d+-\d+)$/;

// The glyph file a korvale-glyphs URL names; any other form fails with "glyphs".
export function glyphPart(url: string): BasemapPart {
  const m = GLYPH_URL.exec(url);
  if (!m) throw new Error('glyphs');
  let font: string;
  try {
    font = decodeURIComponent(m[1]);
  } catch {
    throw new Error('glyphs');
  }
  return { kind: 'glyphs', font, range: m[2] };
}

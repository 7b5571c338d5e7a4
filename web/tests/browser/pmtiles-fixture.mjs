// A tiny vector base map in the PMTiles v3 format, made at test time: every
// tile of zooms 0 to 6 is the same tile, land over its whole square, one
// river across it and one country label in its middle.
import { zxyToTileId } from 'pmtiles';

const varint = (n) => {
  const out = [];
  let v = BigInt(n);
  do {
    let b = Number(v & 0x7fn);
    v >>= 7n;
    if (v) b |= 0x80;
    out.push(b);
  } while (v);
  return out;
};
const zigzag = (n) => (n << 1) ^ (n >> 31);
const key = (field, wire) => varint((field << 3) | wire);
const bytes = (field, data) => [...key(field, 2), ...varint(data.length), ...data];
const text = (field, s) => bytes(field, [...Buffer.from(s, 'utf8')]);
const uint = (field, n) => [...key(field, 0), ...varint(n)];
const packed = (field, values) => bytes(field, values.flatMap(varint));

// MoveTo, LineTo and ClosePath commands of a geometry, positions relative.
const moveTo = (x, y) => [(1 & 7) | (1 << 3), zigzag(x), zigzag(y)];
const lineTo = (...steps) => [(2 & 7) | (steps.length << 3), ...steps.flatMap(([x, y]) => [zigzag(x), zigzag(y)])];
const closePath = () => [(7 & 7) | (1 << 3)];

function layer(name, features, keys, values) {
  return bytes(3, [
    ...uint(15, 2),
    ...text(1, name),
    ...features.flatMap((f) => bytes(2, [...packed(2, f.tags), ...uint(3, f.type), ...packed(4, f.geometry)])),
    ...keys.flatMap((k) => text(3, k)),
    ...values.flatMap((v) => bytes(4, text(1, v))),
    ...uint(5, 4096),
  ]);
}

function tile() {
  const square = [...moveTo(0, 0), ...lineTo([4096, 0], [0, 4096], [-4096, 0]), ...closePath()];
  return Buffer.from([
    ...layer('earth', [{ tags: [], type: 3, geometry: square }], [], []),
    ...layer('water', [{ tags: [0, 0], type: 2, geometry: [...moveTo(0, 1000), ...lineTo([4096, 2000])] }], ['kind'], ['river']),
    ...layer('places', [{ tags: [0, 0, 1, 1], type: 1, geometry: moveTo(2048, 2048) }], ['kind', 'name'], ['country', 'Testland']),
  ]);
}

const u64 = (b, at, n) => b.writeBigUInt64LE(BigInt(n), at);

// { archive: Buffer, tileDataOffset } of the whole archive.
export function makeArchive(maxZoom = 6) {
  const data = tile();
  let tiles = 0;
  for (let z = 0; z <= maxZoom; z++) tiles += 4 ** z;
  // One entry: tile 0 and the run of every id after it point at one tile.
  const directory = Buffer.from([...varint(1), ...varint(zxyToTileId(0, 0, 0)), ...varint(tiles), ...varint(data.length), ...varint(0 + 1)]);
  const metadata = Buffer.from(JSON.stringify({ vector_layers: ['earth', 'water', 'places'].map((id) => ({ id, fields: {} })) }));
  const header = Buffer.alloc(127);
  header.write('PMTiles', 0, 'ascii');
  header[7] = 3;
  const rootAt = 127;
  const metaAt = rootAt + directory.length;
  const tileAt = metaAt + metadata.length;
  u64(header, 8, rootAt);
  u64(header, 16, directory.length);
  u64(header, 24, metaAt);
  u64(header, 32, metadata.length);
  u64(header, 40, tileAt);
  u64(header, 48, 0);
  u64(header, 56, tileAt);
  u64(header, 64, data.length);
  u64(header, 72, tiles);
  u64(header, 80, 1);
  u64(header, 88, 1);
  header[96] = 1; // clustered
  header[97] = 1; // directories not compressed
  header[98] = 1; // tiles not compressed
  header[99] = 1; // vector tiles
  header[100] = 0;
  header[101] = maxZoom;
  header.writeInt32LE(-180e7, 102);
  header.writeInt32LE(-85e7, 106);
  header.writeInt32LE(180e7, 110);
  header.writeInt32LE(85e7, 114);
  header[118] = 0;
  return { archive: Buffer.concat([header, directory, metadata, data]), tileDataOffset: tileAt };
}

// A route of fake-https.mjs serving byte ranges of the archive as a download
// server does; `failTiles` answers 503 to every range inside the tile data.
export function archiveRoute({ archive, tileDataOffset }, { failTiles = false } = {}) {
  return (req) => {
    const m = /^bytes=(\d+)-(\d+)$/.exec(req.headers.range ?? '');
    if (!m) return { status: 200, body: archive, contentType: 'application/octet-stream' };
    const start = Number(m[1]);
    const end = Math.min(Number(m[2]), archive.length - 1);
    if (failTiles && start >= tileDataOffset) return { status: 503, body: 'busy' };
    return {
      status: 206,
      body: archive.subarray(start, end + 1),
      contentType: 'application/octet-stream',
      headers: { 'Content-Range': `bytes ${start}-${end}/${archive.length}` },
    };
  };
}

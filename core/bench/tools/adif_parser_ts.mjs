// node adif_parser_ts.mjs <file> [runs]: adif-parser-ts (web's development
// dependency) on one ADIF file, read beforehand; prints one JSON line with
// the mean milliseconds of a parse over the runs after one warm-up run.
// The file's lengths count bytes and the parser counts string units, so
// the file is read as Latin-1: one unit a byte, no UTF-8 decoding, which
// if anything spares the rival work.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../../../web/package.json', import.meta.url));
const { AdifParser } = require('adif-parser-ts');

const [file, runsText = '5'] = process.argv.slice(2);
if (!file) {
  console.error('usage: node adif_parser_ts.mjs <file> [runs]');
  process.exit(2);
}
const text = readFileSync(file, 'latin1');
const runs = Number(runsText);

let records = AdifParser.parseAdi(text).records?.length ?? 0;
const started = process.hrtime.bigint();
for (let i = 0; i < runs; ++i) records = AdifParser.parseAdi(text).records?.length ?? 0;
const ms = Number(process.hrtime.bigint() - started) / 1e6 / runs;
console.log(JSON.stringify({ ms, records, runs }));

// Files and stores for the screens that tell of faults, shared by the browser
// suite and the real window's walk: ADIF files the import refuses or mends,
// and a logbook store changed behind korvale's back.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// Writes the files into `folder`: [name, path, the text that shows the
// dialog's state, in English and in Polish].
export function importStateFiles(folder) {
  const write = (name, bytes) => {
    const path = join(folder, name);
    writeFileSync(path, bytes);
    return path;
  };
  const contact = (call, extra = '') =>
    `<CALL:${call.length}>${call}<QSO_DATE:8>20250409<TIME_ON:6>101500<BAND:3>20M<MODE:2>CW<STATION_CALLSIGN:6>SP5ZZZ${extra}<EOR>\n`;
  const header = 'Written by the import test\n<EOH>\n';
  return [
    [
      'not-text',
      write('photo.adi', Buffer.from('\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF', 'latin1')),
      [/^This is not a text file: it holds zero bytes/, /^To nie jest plik tekstowy/],
    ],
    [
      // Not UTF-8, and 0x81 is no letter in Windows-1250 either.
      'encoding-failed',
      write(
        'mixw.adi',
        Buffer.concat([Buffer.from(header + contact('SP9ABC', '<NAME:5>')), Buffer.from([0x81, 0x61, 0x62, 0x63, 0x64]), Buffer.from('<EOR>\n')]),
      ),
      [
        'The file cannot be read in the windows-1250 encoding. Choose another encoding.',
        'Nie da się odczytać pliku w kodowaniu windows-1250. Wybierz inne kodowanie.',
      ],
    ],
    [
      'empty',
      write('empty.adi', 'Exported by a logger\n<ADIF_VER:5>3.1.4<EOH>\n'),
      ['The file holds no records, so there is nothing to import.', 'W pliku nie ma żadnych rekordów, więc nie ma czego importować.'],
    ],
    [
      'mended',
      write(
        'mended.adi',
        header +
          contact('OK1XYZ', '<TIME_OFF:6>102000') +
          contact('OK2XYZ', '<OPERATOR:7>SP5ZZZ <APP_SDR.SNR:2>-5') +
          contact('OK3XYZ', '<APP_SDR.SNR:2>-7<TIME_OFF:6>101000'),
      ),
      [/^End times without an end date were dated from the start/, /^Koniec łączności bez daty końca przyjęto/],
    ],
    [
      'file-error',
      write('damaged.adi', header + contact('OK4XYZ') + contact('OK5XYZ', '<OPERATOR:9>SP3XYZ')),
      [/^The file has a field whose declared length does not reach the next field/, /^Plik ma pole, którego zadeklarowana długość/],
    ],
  ];
}

// Replaces `from` by `to` in the one stored view of `logbook` that holds it,
// straight in the store's file under the data folder `data`, leaving its
// digest and change mark as they were.
export function tamperView(data, logbook, from, to) {
  // The first log keeps its store at the top of the data folder.
  const stores = readdirSync(data, { recursive: true }).filter((f) => f.endsWith('korvale.sqlite3'));
  const store = stores.find((f) => f.includes(logbook)) ?? stores.find((f) => f === 'korvale.sqlite3');
  assert.ok(store, 'the logbook has a store');
  const script = `import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
n = db.execute("UPDATE views SET json = replace(json, ?, ?) WHERE instr(json, ?) > 0", (sys.argv[2], sys.argv[3], sys.argv[2])).rowcount
db.commit()
print(n)`;
  const r = spawnSync('python3', ['-c', script, join(data, store), from, to], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stdout.trim(), '1');
}

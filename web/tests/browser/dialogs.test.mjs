// The back end's file dialogs through the loopback host, answered by the
// test hook where a person would choose; the rest of the way (the grant,
// the token, the request, the written file) is the real one.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { cancelNext, chooseNext, shownDialogs } from './dialogs.mjs';
import { startHost } from './host.mjs';

const ADIF =
  '<CALL:5>DL1AB<QSO_DATE:8>20240601<TIME_ON:6>120502<BAND:3>20M<MODE:2>CW<STATION_CALLSIGN:6>SP5ZZZ<EOR>' +
  '<CALL:4>OK1A<QSO_DATE:8>20240601<TIME_ON:6>130000<BAND:3>40M<MODE:2>CW<STATION_CALLSIGN:6>SP5ZZZ<EOR>';

let host;
let page;
let files;

before(async () => {
  host = await startHost();
  files = mkdtempSync(join(tmpdir(), 'korvale-dialogs-'));
  page = await host.context.newPage();
  await page.goto(host.url);
});

after(async () => {
  await host?.stop();
  if (files) rmSync(files, { recursive: true, force: true });
});

const invoke = (command, args) =>
  page.evaluate(
    ([c, a]) =>
      window.__KORVALE_HOST__.invoke(c, a).then(
        (value) => ({ value }),
        (error) => ({ error }),
      ),
    [command, args],
  );
const request = (r) => invoke('desktop_request', { logbook: 'main', request: r });

test('a pick, an import through its token, and an ADIF save into the chosen file', async () => {
  await invoke('set_language', { english: true });
  const founded = await request({ command: 'init', name: 'shack', join_device: false, logbook: 'Home' });
  assert.equal(founded.error, undefined, founded.error);

  const source = join(files, 'contest.adi');
  writeFileSync(source, ADIF);
  await chooseNext(host, source);
  const picked = await invoke('pick_adif', { logbook: 'main' });
  assert.equal(picked.value.path, source);
  // The path itself is never accepted in place of the token.
  assert.deepEqual(await request({ command: 'import_adif', path: source }), {
    error: 'Choose the file or folder again in the system dialog.',
  });
  const imported = await request({ command: 'import_adif', path: picked.value.selection });
  assert.equal(imported.value?.added, 2, JSON.stringify(imported));

  const out = join(files, 'out.adi');
  await chooseNext(host, out);
  const saved = await invoke('save_adif', { logbook: 'main', ids: [], filter: {} });
  assert.equal(saved.value?.path, out, JSON.stringify(saved));
  assert.match(readFileSync(out, 'utf8'), /DL1AB/);

  const dialogs = await shownDialogs(host);
  assert.deepEqual(
    dialogs.map((d) => [d.action, d.filters.map((f) => f.name)]),
    [
      ['open_file', ['ADIF / Cabrillo']],
      ['save_file', ['ADIF']],
    ],
  );
  assert.match(dialogs[1].proposed_name, /^Home_\d{4}-\d\d-\d\d\.adi$/);
});

test('a cancelled dialog answers null, and one with no answer queued fails', async () => {
  await cancelNext(host);
  assert.deepEqual(await invoke('pick_backup_folder', { logbook: 'main', restore: false }), { value: null });
  const unanswered = await invoke('pick_recovery', { logbook: 'main' });
  assert.match(unanswered.error, /^no answer is queued for this dialog/);
});

// The switch that turns reading a radio over CAT on or off, in Chromium
// against the real back end: one click takes effect and stays, also while
// the back end is slow to stop a radio that does not answer, and also for
// the only radio of the shared connection.
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { after, before, describe, test } from 'node:test';

import { createFirstLog, eventually, logbookRequest, openPage, showScreen, startHost, steady } from './host.mjs';

const problems = [];
let host;
let page;
let logbook;
let silent;
const held = [];

const snapshot = async () => (await logbookRequest(page, logbook, { command: 'snapshot' })).value;
const request = async (r) => assert.equal((await logbookRequest(page, logbook, r)).error, undefined);

before(async () => {
  // A rigctld that takes the connection and never answers: the radio worker
  // waits out its reads, so stopping it takes a while.
  silent = createServer((socket) => held.push(socket));
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  host = await startHost();
  logbook = await createFirstLog(host, problems);
  page = await openPage(host, problems);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await page.reload();
  const { operating } = await snapshot();
  await request({ command: 'set_operating', operating: { ...operating, station_callsign: 'SP5ABC', tx_pwr: '100' } });
});

after(async () => {
  await host?.stop();
  for (const s of held) s.destroy();
  silent?.close();
  assert.deepEqual(problems, []);
});

// Clicks the switch once: it shows the new state at once, keeps it while
// the request runs and after, and the back end took it.
async function clickOnce(toggle, on, taken) {
  await toggle.click();
  assert.equal(await toggle.isChecked(), on, 'the click shows at once');
  await eventually(async () => assert.equal(await taken(), on));
  assert.equal(await steady(() => toggle.isChecked()), on);
}

describe('the switch that reads a radio over CAT', () => {
  test('the shared connection to a radio that does not answer goes off and on with one click each', async () => {
    const { rig } = await snapshot();
    await request({ command: 'rig', preferences: { ...rig.preferences, enabled: true, host: '127.0.0.1', port: silent.address().port } });
    await eventually(async () => assert.ok(held.length > 0, 'the radio worker connected'));
    await showScreen(page, 'settings');
    const toggle = page.locator('#settings-rig').getByRole('switch', { name: 'Read Radio over CAT' });
    await eventually(async () => assert.equal(await toggle.isChecked(), true));
    const enabled = async () => !!(await snapshot()).rig.preferences.enabled;
    await clickOnce(toggle, false, enabled);
    await clickOnce(toggle, true, enabled);
    await clickOnce(toggle, false, enabled);
  });

  test('the only radio read through the shared connection goes off with one click', async () => {
    const { operating, rig } = await snapshot();
    await request({ command: 'set_operating', operating: { ...operating, my_rig: 'IC-7300' } });
    await request({ command: 'rig', preferences: { ...rig.preferences, enabled: true, radios: [] } });
    await showScreen(page, 'settings');
    const toggle = page.locator('#settings-rig').getByRole('switch', { name: 'Read IC-7300 over CAT' });
    await eventually(async () => assert.equal(await toggle.isChecked(), true));
    // Read as the row reads it: through the shared connection while no
    // radio has a launch or a network entry of its own.
    const reads = async () => {
      const { rig: now } = await snapshot();
      return !!now.preferences.enabled && (now.preferences.radios ?? []).length === 0 && now.launches.length === 0
        ? true
        : (now.preferences.radios ?? []).some((r) => r.name === 'IC-7300');
    };
    await clickOnce(toggle, false, reads);
    await clickOnce(toggle, true, reads);
  });
});

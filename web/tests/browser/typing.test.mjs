// The work screen typed at an operator's speed on a loaded machine: the page
// and the back end share two processor cores with two busy loops, and twenty
// contacts are typed straight on, calls, Tabs to the reports and Enter,
// without waiting for the saves. Every contact read back from the back end
// must be the one typed, and the page must say no error meanwhile.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, describe, test } from 'node:test';

import { burst, savedAsTyped, typeAtPace } from './burst.mjs';
import { allowedCores, createFirstLog, eventually, freeTcpPort, logbookRequest, openPage, startHost } from './host.mjs';

// The last two cores this process may use (both of them on a machine of two).
const CORES = allowedCores().slice(-2).join(',');

let host;
let page;
let logbook;
const problems = [];
const loops = [];
const daemons = [];

before(async () => {
  host = await startHost({ cores: CORES });
  logbook = await createFirstLog(host, problems);
  page = await openPage(host, problems);
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  const snapshot = await request({ command: 'snapshot' });
  await request({
    command: 'set_operating',
    operating: { ...snapshot.operating, station_callsign: 'SP5TYP', band: '20m', mode: 'SSB', frequency_hz: 14_200_000 },
  });
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await page.reload();
  // The load starts once the page is up: it is the typing that must hold under it.
  // The page's own thread slowed as a slower machine's would be, so that its
  // renders take longer than the gap between two keys.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 6 });
  for (let i = 0; i < 2; i++) loops.push(spawn('taskset', ['-c', CORES, 'timeout', '600', 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }));
});

after(async () => {
  // timeout passes the signal on to its loop; a runner killed before this
  // leaves loops that end on their own within ten minutes.
  for (const loop of loops) loop.kill('SIGTERM');
  for (const d of daemons) d.kill();
  await host?.stop();
});

async function request(r) {
  const answer = await logbookRequest(page, logbook, r);
  assert.equal(answer.error, undefined, JSON.stringify(answer.error));
  return answer.value;
}

async function contacts(query) {
  const rows = await request({ command: 'rows', page: 'active', query, sort: 'time', descending: false, offset: 0, limit: 100 });
  return rows.rows.map((r) => r.variants[0].change.qso);
}

describe('the work screen typed on two loaded cores', () => {
  for (const [delay, prefix] of [
    [20, 'SP'],
    [5, 'SQ'],
  ]) {
    test(`twenty contacts at ${delay} ms a key are saved exactly as typed, with no error on the page`, async () => {
      await page.locator('form.entry-line button.save:not([disabled])').waitFor({ timeout: 60_000 });
      await page.locator('form.entry-line .call-input').focus();
      const { keys, expected } = burst(prefix);
      await typeAtPace(page, keys, delay);
      await eventually(async () => assert.equal((await contacts(prefix)).length, 20), { timeout: 90_000 });
      assert.deepEqual(...savedAsTyped(await contacts(prefix), expected));
      await eventually(async () => assert.equal(await page.locator('form.entry-line .call-input').inputValue(), ''));
      assert.deepEqual(problems, []);
    });
  }

  test('Clear clears on its second click just after the radio connects, and stays clear', async () => {
    const port = await freeTcpPort();
    daemons.push(spawn('taskset', ['-c', CORES, 'rigctld', '-m', '1', '-T', '127.0.0.1', '-t', String(port)], { stdio: 'ignore' }));
    const snapshot = await request({ command: 'snapshot' });
    await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: true, host: '127.0.0.1', port } });
    const call = page.locator('form.entry-line .call-input');
    try {
      for (let round = 0; round < 3; round++) {
        await page.locator('.rig-link.ok').waitFor({ timeout: 60_000 });
        await call.fill(`DL${round}CLR`);
        await page.getByRole('button', { name: 'Clear', exact: true }).click();
        await page.getByRole('button', { name: 'Clear? Click again' }).click();
        await eventually(async () => assert.equal(await call.inputValue(), ''));
        assert.equal(await page.getByRole('button', { name: 'Clear? Click again' }).count(), 0);
        // The radio is connected anew for the next round.
        await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: false } });
        await page.locator('.rig-link.ok').waitFor({ state: 'detached', timeout: 60_000 });
        await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: true, host: '127.0.0.1', port } });
      }
      assert.deepEqual(problems, []);
    } finally {
      await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: false } });
    }
  });
});

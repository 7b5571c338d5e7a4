// The work screen on a loaded machine, for the test files that type into it
// at an operator's speed: the page and the back end share two processor
// cores with two busy loops, the page's own thread slowed as a slower
// machine's would be, and the station on 20 m SSB. The page's commands go
// through wire.mjs, so that a test can hold or fail one of them.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';

import { typeAtPace } from './burst.mjs';
import { allowedCores, createFirstLog, logbookRequest, openPage, startHost } from './host.mjs';
import { installWire } from './wire.mjs';

// The last two cores this process may use (both of them on a machine of two).
export const CORES = allowedCores().slice(-2).join(',');

export async function loadedWorkScreen() {
  const host = await startHost({ cores: CORES });
  await host.context.addInitScript(installWire);
  const problems = [];
  const logbook = await createFirstLog(host, problems);
  const page = await openPage(host, problems);
  // A command's refusal is an answer the page handles; Chromium still logs
  // it as a failed resource of the command route.
  const refusal = (m) => m.text().startsWith('Failed to load resource') && m.location().url.includes('/ipc/');
  page.on('console', (m) => {
    if (m.type() === 'error' && !refusal(m)) problems.push(`console: ${m.text()}`);
  });
  const request = async (r) => {
    const answer = await logbookRequest(page, logbook, r);
    assert.equal(answer.error, undefined, JSON.stringify(answer.error));
    return answer.value;
  };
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
  const loops = [];
  for (let i = 0; i < 2; i++) loops.push(spawn('taskset', ['-c', CORES, 'timeout', '600', 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }));

  const line = () => page.locator('form.entry-line');
  // The saved contacts whose calls match `query`, in the log's time order.
  const contacts = async (query) => {
    const rows = await request({ command: 'rows', page: 'active', query, sort: 'time', descending: false, offset: 0, limit: 100 });
    return rows.rows.map((r) => r.variants[0].change.qso);
  };
  return {
    host,
    page,
    logbook,
    problems,
    request,
    contacts,
    line,
    waiting: () => line().locator('.waiting'),
    total: async () => (await request({ command: 'rows', page: 'active', query: '', sort: 'time', descending: false, offset: 0, limit: 1 })).total,
    // Into the belt's frequency by the keyboard, from the band before it, and a new one typed over it.
    async typeFrequency(text) {
      await page.locator('.belt-vfo select').first().focus();
      await typeAtPace(page, ['Tab', ...text], 20);
    },
    // The page reloaded in `language` ('en' or 'pl'), ready to save.
    async inLanguage(language) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await page.reload();
      await line().locator('button.save:not([disabled])').waitFor({ timeout: 60_000 });
    },
    async stop() {
      // timeout passes the signal on to its loop; a runner killed before this
      // leaves loops that end on their own within ten minutes.
      for (const loop of loops) loop.kill('SIGTERM');
      await host.stop();
    },
  };
}

export const contact = (call, rst_sent = '59', rst_rcvd = '59') => ({ call, rst_sent, rst_rcvd });

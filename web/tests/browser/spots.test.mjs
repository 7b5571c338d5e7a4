// The spots panel and the screen `spoty` in Chromium against the real back
// end: `heard` fetches from fake POTA and WWFF services on 127.0.0.1 over
// HTTPS, `spot_marks` reads the log, and a
// taken spot tunes Hamlib's dummy radio. This version installs no award
// programs, so the snapshot the page reads is given a POTA and an SPFF
// program on the way; everything else is the back end's own answer.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { startFakeHttps } from './fake-https.mjs';
import { createFirstLog, freeTcpPort, logbookRequest, openPage, showScreen, startHost, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const problems = [];
let host;
let page;
let logbook;
let services;
let rigctld;

const naive = (ms) => new Date(ms).toISOString().slice(0, 19);
// What the two services answer; `wwff` is replaced by the failure test.
const answers = {
  pota: () =>
    JSON.stringify([
      {
        activator: 'SP9XYZ',
        frequency: '14062',
        mode: 'CW',
        reference: 'SP-0123',
        name: 'Babia Góra National Park',
        spotTime: naive(Date.now() - 120_000),
        comments: 'tnx 599',
        source: 'Web',
        locationDesc: 'PL-MA',
      },
      {
        activator: 'SP3AAA',
        frequency: '14285',
        mode: 'SSB',
        reference: 'SP-0456',
        name: 'Wolin National Park',
        spotTime: naive(Date.now() - 30 * 60_000),
        comments: 'cq pota',
        source: 'Web',
        locationDesc: 'PL-ZP',
      },
      {
        activator: 'SP2QRT',
        frequency: '7030',
        mode: 'CW',
        reference: 'SP-0789',
        spotTime: naive(Date.now() - 60_000),
        comments: 'QRT thanks',
        source: 'Web',
      },
      {
        activator: 'K1ABC',
        frequency: '7032',
        mode: 'CW',
        reference: 'US-0001',
        name: 'Acadia',
        spotTime: naive(Date.now() - 300_000),
        comments: '',
        source: 'RBN',
        locationDesc: 'US-ME',
      },
    ]),
  wwff: () =>
    JSON.stringify([
      {
        activator: 'SP9XYZ',
        frequency_khz: '14062.4',
        mode: 'CW',
        reference: 'SPFF-0001',
        reference_name: 'Babiogórski PN',
        spot_time: Math.floor(Date.now() / 1000) - 60,
        remarks: '',
      },
      {
        activator: 'DL1FF',
        frequency_khz: '7144',
        mode: 'SSB',
        reference: 'DLFF-0002',
        reference_name: 'Wattenmeer',
        spot_time: Math.floor(Date.now() / 1000) - 60,
        remarks: '',
      },
    ]),
};
// The routes answer what `answers` holds at the time of each request.
const route = (source) => () => {
  const answer = answers[source]();
  return typeof answer === 'object' ? { ...answer, contentType: 'text/html' } : { body: answer, contentType: 'application/json' };
};

const program = (name, reference_program) => ({ active: true, signed: { signer: 'test' }, rules: { name, reference_program } });

// The snapshot gains the two programs; every other command passes through.
async function withPrograms(p) {
  await p.route(/\/ipc\/desktop_request(\?|$)/, async (route) => {
    const body = route.request().postData() ?? '';
    if (!body.includes('"command":"snapshot"')) return route.fallback();
    const response = await route.fetch();
    const value = await response.json();
    if (value && typeof value === 'object') value.programs = [program('POTA', 'POTA'), program('SPFF', 'SPFF')];
    await route.fulfill({ response, json: value });
  });
}

const axeBoth = (where) => axeInBothThemes(page, where);

// The page, and the part `locator` names by itself, in both languages and themes.
async function shoot(name, screen, locator) {
  if (!shots) return;
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await showScreen(page, screen);
    await locator().waitFor();
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await transitionsEnded(page);
      await page.screenshot({ path: join(shots, `${name}-${language}-${scheme}.png`) });
      await locator().screenshot({ path: join(shots, `${name}-part-${language}-${scheme}.png`) });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
}

before(async () => {
  services = await startFakeHttps({ routes: { 'GET /spot/activator': route('pota'), 'GET /static/spots.json': route('wwff') } });
  host = await startHost({
    env: { KORVALE_CA_FILE: services.caFile, KORVALE_SERVICE_POTA: services.origin, KORVALE_SERVICE_WWFF: services.origin },
  });
  logbook = await createFirstLog(host, problems);
  page = await openPage(host, problems);
  await withPrograms(page);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  const operating = (await logbookRequest(page, logbook, { command: 'snapshot' })).value.operating;
  const { error } = await logbookRequest(page, logbook, {
    command: 'set_operating',
    operating: { ...operating, station_callsign: 'SP5ABC', band: '20m', mode: 'CW', frequency_hz: 14_050_000 },
  });
  assert.equal(error, undefined);
});

after(async () => {
  rigctld?.kill();
  // A snapshot still being rewritten when the page closes must not outlive it.
  await page?.unrouteAll({ behavior: 'ignoreErrors' });
  await host?.stop();
  await services?.close();
  assert.deepEqual(problems, []);
});

describe('spots', () => {
  test('the screen lists the merged spots of the logbook programs, with marks', async () => {
    await showScreen(page, 'spoty');
    const table = page.locator('.spots-table');
    await table.waitFor();
    const calls = await table.locator('tbody tr .spot-call').allTextContents();
    // QRT dropped; K1ABC's park and DL1FF's area belong to no program here;
    // the POTA band is followed from the radio (20m).
    assert.deepEqual(calls.sort(), ['SP3AAA', 'SP9XYZ']);
    const merged = table.locator('tbody tr', { has: page.getByRole('button', { name: 'SP9XYZ' }) });
    await assert.doesNotReject(merged.getByText('SP-0123').waitFor());
    await merged.getByText('SPFF-0001').waitFor();
    await merged.getByText('NEW').first().waitFor();
    assert.match(await merged.textContent(), /14\.062/);
    await axeBoth('the spots screen');
    await shoot('spots-screen', 'spoty', () => page.locator('.spots-table'));
  });

  test('filters narrow the list and their stored form survives a reload', async () => {
    await showScreen(page, 'spoty');
    await page.locator('.spots-table').waitFor();
    await page.getByRole('button', { name: /^Spot band/ }).click();
    await page.getByRole('group', { name: 'Spot band' }).getByRole('button', { name: 'All' }).click();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: /^Spot mode/ }).click();
    await page.getByRole('group', { name: 'Spot mode' }).getByRole('button', { name: /^SSB/ }).click();
    await page.keyboard.press('Escape');
    await page.locator('.spots-table tbody tr').first().waitFor();
    const calls = async () => (await page.locator('.spots-table tbody tr .spot-call').allTextContents()).sort();
    assert.deepEqual(await calls(), ['SP3AAA']);
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('korvale.spots.filter')));
    assert.deepEqual([stored.allBands, stored.modes], [true, ['SSB']]);
    await showScreen(page, 'spoty');
    await page.locator('.spots-table tbody tr').first().waitFor();
    assert.deepEqual(await calls(), ['SP3AAA']);
    // an older stored form reads too
    await page.evaluate(() => localStorage.setItem('korvale.spots.filter', JSON.stringify({ band: '20m', show: 'new' })));
    await showScreen(page, 'spoty');
    await page.getByRole('button', { name: 'Only with a gain', pressed: true }).waitFor();
    await page.evaluate(() => localStorage.removeItem('korvale.spots.filter'));
  });

  test('the panel shows the list and the band map beside the entry', async () => {
    await showScreen(page, 'praca');
    const panel = page.locator('.spots-panel');
    await panel.getByRole('button', { name: /SP9XYZ/ }).waitFor();
    await panel.getByRole('heading', { name: /20m · 2 spots · VFO/ }).waitFor();
    await panel.getByRole('button', { name: 'Map' }).click();
    const map = panel.getByRole('group', { name: 'Band map 20m' });
    await map.waitFor();
    await map.getByRole('button', { name: /SP3AAA/ }).waitFor();
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('korvale.spots.filter'))).view, 'map');
    await axeBoth('the spots panel with the band map');
    await shoot('spots-panel-map', 'praca', () => page.locator('.spots-panel'));
    await panel.getByRole('button', { name: 'List' }).click();
  });

  test('a source that fails is flagged while the other still shows', async () => {
    const saved = answers.wwff;
    answers.wwff = () => ({ status: 502, body: '<html><body>Bad gateway</body></html>' });
    try {
      // past the 30 s cache of the page: a new page starts without it
      const fresh = await openPage(host, problems);
      await withPrograms(fresh);
      await showScreen(fresh, 'spoty');
      const wwff = fresh.getByRole('group', { name: 'Spot sources' }).getByRole('button', { name: /WWFF/ });
      await fresh.locator('.spots-table tbody tr').first().waitFor();
      assert.match(await wwff.textContent(), /⚠/);
      assert.equal(await wwff.getAttribute('title'), 'the service answered 502 Bad Gateway');
      assert.deepEqual((await fresh.locator('.spots-table tbody tr .spot-call').allTextContents()).sort(), ['SP3AAA', 'SP9XYZ']);
      await fresh.close();
    } finally {
      answers.wwff = saved;
    }
  });

  test('taking a spot fills the entry and tunes the radio', async () => {
    const port = await freeTcpPort();
    rigctld = spawn('rigctld', ['-m', '1', '-T', '127.0.0.1', '-t', String(port)], { stdio: 'ignore' });
    const snapshot = (await logbookRequest(page, logbook, { command: 'snapshot' })).value;
    const answer = await logbookRequest(page, logbook, {
      command: 'rig',
      preferences: { ...snapshot.rig.preferences, enabled: true, tune: true, host: '127.0.0.1', port },
    });
    assert.equal(answer.error, undefined);
    const rig = async () => (await logbookRequest(page, logbook, { command: 'snapshot' })).value.rig?.status;
    const deadline = Date.now() + 30_000;
    while (!(await rig())?.connected) {
      assert.ok(Date.now() < deadline, 'the dummy radio did not answer');
      await new Promise((r) => setTimeout(r, 250));
    }
    // the dummy radio stands on 145 MHz, where nothing is spotted
    await page.evaluate(() => localStorage.setItem('korvale.spots.filter', JSON.stringify({ allBands: true })));
    await showScreen(page, 'spoty');
    await page.locator('.spots-table').getByRole('button', { name: 'SP3AAA' }).click();
    await page.locator('.app-shell[data-screen="praca"]').waitFor();
    assert.equal(await page.locator('form.entry-line input').first().inputValue(), 'SP3AAA');
    while ((await rig())?.frequency_hz !== 14_285_000) {
      assert.ok(Date.now() < deadline, 'the radio was not tuned to 14.285 MHz');
      await new Promise((r) => setTimeout(r, 250));
    }
  });
});

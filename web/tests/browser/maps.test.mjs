// The log map and the path map in Chromium (WebGL through its software
// renderer) against the real back end through the loopback host, with the
// detail map served by a local download server from an archive made here:
// squares and dots coloured by confirmation, the own station, the grid and
// the hover label by zoom, choosing a place, the detail map and its
// fallback, both themes and languages, and the window without WebGL.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { startFakeHttps } from './fake-https.mjs';
import { createFirstLog, logbookRequest, openPage, showScreen, startHost, transitionsEnded } from './host.mjs';
import { archiveRoute, makeArchive } from './pmtiles-fixture.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const ARCHIVE = '/map/basemap-v4.pmtiles';
const fixture = makeArchive();

const STATIONS = [
  ['SP9ABC', 'JO91qs', { QSL_RCVD: 'Y' }],
  ['SP9XYZ', 'JO91ab', {}],
  ['SP5AAA', 'KO02me', {}],
  ['W1AW', 'FN31pr', {}],
  ['JA1XX', 'PM95vq', { LOTW_QSL_RCVD: 'Y' }],
  ['ZL1AA', 'RF72', {}],
  ['NOWHERE', '', {}],
];

function contact(i, [call, grid, fields]) {
  return {
    station_callsign: 'SP5ME',
    call,
    operator: 'SP5ME',
    start_utc: `2025-05-04T10:${String(i).padStart(2, '0')}:00Z`,
    band: '20m',
    mode: 'CW',
    frequency_hz: 14_030_000,
    gridsquare: grid,
    references: [],
    fields,
  };
}

async function addProfile(page, locator) {
  await showScreen(page, 'praca');
  await page.getByRole('button', { name: /^Work profile:/ }).click();
  await page.getByRole('menuitem', { name: 'Add profile', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Prepare a setup' });
  await dialog.getByRole('textbox', { name: 'Profile name' }).fill('Home');
  await dialog.getByRole('textbox', { name: 'My callsign' }).fill('SP5ME');
  await dialog.getByRole('textbox', { name: 'Station locator' }).fill(locator);
  await dialog.getByRole('button', { name: /Save profile/ }).click();
  await dialog.waitFor({ state: 'detached' });
}

// Inside the page, before its scripts: counts the WebGL draws, so that a
// test can tell when the map has come to rest.
function countDraws() {
  window.__draws = 0;
  for (const context of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    for (const name of ['drawArrays', 'drawElements']) {
      const draw = context?.prototype[name];
      if (!draw) continue;
      context.prototype[name] = function (...args) {
        window.__draws += 1;
        return draw.apply(this, args);
      };
    }
  }
}

// Until a whole frame passes without a draw: MapLibre draws every frame
// while the camera moves, however slowly the machine draws them. The wait
// starts once the camera's animation is due to end, so that a move whose
// first frame has not been drawn yet is not taken for rest.
async function stillness(page) {
  await page.waitForTimeout(600);
  await page.evaluate(() => (window.__drawsSeen = -1));
  await page.waitForFunction(
    () => {
      const seen = window.__drawsSeen;
      window.__drawsSeen = window.__draws;
      return seen === window.__draws;
    },
    null,
    { polling: 'raf' },
  );
}

async function settle(page) {
  await page.locator('.log-map-canvas[aria-busy="false"]').waitFor();
  // Two frames after the last change, so the canvas shows it.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await transitionsEnded(page);
}

async function shoot(page, name) {
  if (!shots) return;
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    // The path map is made anew for a theme; the log map is repainted.
    await page.waitForTimeout(300);
    await page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'));
    await page.waitForTimeout(500);
    await transitionsEnded(page);
    await page.screenshot({ path: join(shots, `${name}-${scheme}.png`) });
  }
  await page.emulateMedia({ colorScheme: 'light' });
}

describe('the maps with WebGL', () => {
  let host;
  let server;
  let page;
  let logbook;
  const problems = [];
  let archiveFails = false;

  before(async () => {
    server = await startFakeHttps({
      routes: {
        [`GET ${ARCHIVE}`]: (req) => archiveRoute(fixture, { failTiles: archiveFails })(req),
        'GET /map/fonts/Noto%20Sans%20Medium/0-255.pbf': { body: Buffer.alloc(0), contentType: 'application/x-protobuf' },
      },
    });
    host = await startHost({ webgl: true, env: { KORVALE_CA_FILE: server.caFile, KORVALE_SERVICE_BASEMAP: server.origin } });
    await host.context.addInitScript(countDraws);
    logbook = await createFirstLog(host, problems);
    const setup = await openPage(host, problems);
    await setup.evaluate(() => {
      localStorage.setItem('korvale.language', 'en');
      localStorage.setItem('korvale.seenVersion', '999.0.0');
    });
    await addProfile(setup, 'KO02md');
    for (const [i, s] of STATIONS.entries()) {
      const saved = await logbookRequest(setup, logbook, { command: 'save', qso: contact(i, s), expected_heads: [], restore: false });
      assert.equal(saved.error, undefined, JSON.stringify(saved.error));
    }
    await setup.close();
  });

  after(async () => {
    await host?.stop();
    await server?.close();
  });

  afterEach(async () => {
    assert.deepEqual(problems, []);
    await page?.close();
    page = undefined;
  });

  async function openMap(language = 'en') {
    page = await openPage(host, problems);
    await page.evaluate((l) => {
      localStorage.setItem('korvale.language', l);
      localStorage.setItem('korvale.seenVersion', '999.0.0');
    }, language);
    await page.setViewportSize({ width: 1280, height: 900 });
    await showScreen(page, 'dziennik');
    await page.getByRole('tab', { name: language === 'en' ? 'Map' : 'Mapa' }).click();
    await settle(page);
  }

  const region = () => page.getByRole('region', { name: /^QSO map;/ });
  const centre = async () => {
    const box = await region().boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  };
  const fitTo = async (search) => {
    await page.getByRole('searchbox', { name: 'Search the log' }).fill(search);
    await page
      .locator('.map-legend')
      .getByText(/^1 with a position/)
      .waitFor();
    await page.getByRole('button', { name: 'Fit to QSOs' }).click();
    await stillness(page);
    await settle(page);
  };

  test('squares and dots with their counts, the grid and hover label by zoom, choosing a place', async () => {
    await openMap();
    const legend = page.locator('.map-legend');
    await legend.getByText('6 with a position · 1 without a valid locator').waitFor();
    await legend.getByText('confirmed: 2 of 5').waitFor();
    await legend.getByText('Black dot: current station KO02md.').waitFor();
    await legend.getByText('Base map: Natural Earth, detail from the internet: © OpenStreetMap contributors.').waitFor();
    // Every square is listed for screen readers; two stations share JO91.
    const places = page.locator('.map-places button');
    assert.deepEqual((await places.allTextContents()).sort(), [
      'FN31: 1 QSO, stations: 1',
      'JO91: 2 QSOs, stations: 2',
      'KO02: 1 QSO, stations: 1',
      'PM95: 1 QSO, stations: 1',
      'RF72: 1 QSO, stations: 1',
    ]);
    await shoot(page, 'log-map-squares');
    await axeInBothThemes(page, 'the log map');

    // One square fitted fills the middle of the map: its label and its place.
    await fitTo('SP9ABC');
    const c = await centre();
    await page.mouse.move(c.x, c.y);
    await page.locator('.maplibregl-popup').getByText('JO91 · SP9ABC: 1 QSO').waitFor();
    // Fitted at zoom 7: the hover cell is the 4-character square.
    await page.locator('.map-cell-label').getByText('JO91', { exact: true }).waitFor();
    await page.mouse.click(c.x, c.y);
    const chosen = page.getByRole('region', { name: 'Contacts in JO91' });
    await chosen.getByText('1 QSO').waitFor();
    await chosen.getByRole('cell', { name: 'SP9ABC' }).first().waitFor();
    await shoot(page, 'log-map-place');
    await page.keyboard.press('Escape');
    await chosen.waitFor({ state: 'detached' });

    // Two steps in: subsquares; four steps out from there: no grid, no label.
    // One step at a time: a step starts from where the last one's animation is.
    const step = async (name, times) => {
      for (let i = 0; i < times; i++) {
        await page.getByRole('button', { name }).click();
        await stillness(page);
      }
    };
    await step('Zoom in', 2);
    await page.mouse.move(c.x + 1, c.y + 1);
    await page
      .locator('.map-cell-label')
      .getByText(/^JO91[a-x]{2}$/)
      .waitFor();
    await step('Zoom out', 6);
    await page.mouse.move(c.x + 2, c.y + 2);
    await page.locator('.map-cell-label').waitFor({ state: 'detached' });

    // Dots: one per logged locator.
    await page.getByRole('searchbox', { name: 'Search the log' }).fill('');
    await page.getByRole('radio', { name: 'Stations' }).click();
    await page.waitForFunction(() => document.querySelectorAll('.map-places button').length === 6);
    await page.locator('.map-places button').getByText('JO91qs: 1 QSO, stations: 1').waitFor();
    await page.getByRole('button', { name: 'World' }).click();
    await settle(page);
    await shoot(page, 'log-map-stations');
  });

  test('the contact open in the log chooses its square on the map', async () => {
    page = await openPage(host, problems);
    await page.evaluate(() => {
      localStorage.setItem('korvale.language', 'en');
      localStorage.setItem('korvale.seenVersion', '999.0.0');
    });
    await page.setViewportSize({ width: 1280, height: 900 });
    await showScreen(page, 'dziennik');
    await page.locator('tbody tr').filter({ hasText: 'W1AW' }).locator('button.call').click();
    await page.getByRole('tab', { name: 'Map' }).click();
    await settle(page);
    const chosen = page.getByRole('region', { name: 'Contacts in FN31' });
    await chosen.getByRole('cell', { name: 'W1AW' }).first().waitFor();
  });

  test('the detail map is read in byte ranges through the back end', async () => {
    const before = server.requests.length;
    await openMap();
    await fitTo('SP5AAA');
    await page.waitForFunction(() => document.querySelector('.map-attribution') !== null);
    // The attribution comes with the archive's header; its tiles are asked for after.
    const ranges = () => server.requests.slice(before).filter((r) => r.path === ARCHIVE);
    const tileRead = (r) => Number(/^bytes=(\d+)/.exec(r.headers.range)?.[1]) >= fixture.tileDataOffset;
    for (let waited = 0; waited < 20_000 && !ranges().some(tileRead); waited += 100) await page.waitForTimeout(100);
    const asked = ranges();
    assert.ok(asked.length >= 2, `ranges asked: ${asked.length}`);
    assert.ok(asked.every((r) => /^bytes=\d+-\d+$/.test(r.headers.range)));
    assert.ok(asked.some(tileRead), 'a tile was read');
    await page
      .locator('.map-legend')
      .getByText(/detail from the internet/)
      .waitFor();
    assert.equal(await page.locator('.map-detail-failed').count(), 0);
    await shoot(page, 'log-map-detail');
  });

  test('a failing detail map falls back to the built-in world and says so', async () => {
    archiveFails = true;
    try {
      await openMap();
      await fitTo('SP5AAA');
      await page.locator('.map-legend').getByText('Base map: Natural Earth.', { exact: true }).waitFor({ timeout: 20_000 });
      assert.equal(await page.locator('.map-attribution').count(), 0);
      // It says what still works, and only once it failed.
      await page
        .locator('.map-legend')
        .getByText('The detailed map from the internet could not be reached. The built-in map is shown; contacts, squares and selection still work.')
        .waitFor();
    } finally {
      archiveFails = false;
    }
  });

  test('in Polish and in the dark theme', async () => {
    await openMap('pl');
    await page.emulateMedia({ colorScheme: 'dark' });
    const legend = page.locator('.map-legend');
    await legend.getByText('6 z pozycją · 1 bez poprawnego lokatora').waitFor();
    await legend.getByText('Biały punkt: bieżąca stacja KO02md.').waitFor();
    await page.getByRole('region', { name: /^Mapa QSO;/ }).waitFor();
    await shoot(page, 'log-map-pl');
  });

  test('the path map in the contact context', async () => {
    page = await openPage(host, problems);
    await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
    await page.setViewportSize({ width: 1280, height: 900 });
    await showScreen(page, 'praca');
    const call = page.getByRole('textbox', { name: 'Call', exact: true });
    await call.fill('W1AW');
    await page.getByRole('textbox', { name: 'Locator', exact: true }).fill('FN31pr');
    const path = page.getByRole('img', { name: 'Path to the other station' });
    await path.waitFor();
    await page.locator('.path-map-canvas[aria-busy="false"]').waitFor();
    const box = await page.locator('.path-map').boundingBox();
    assert.ok(box.height > 0 && box.height <= 260, `height ${box.height}`);
    await shoot(page, 'path-map');
    // Without the locator the path runs, dashed, to the middle of the country.
    await page.getByRole('textbox', { name: 'Locator', exact: true }).fill('');
    await call.fill('VK2XYZ');
    await page.getByRole('img', { name: 'Path to the middle of the other station’s country' }).waitFor();
    await page.locator('.path-map-canvas[aria-busy="false"]').waitFor();
    await shoot(page, 'path-map-rough');
    await axeInBothThemes(page, 'the path map');
  });
});

describe('the maps without WebGL', () => {
  let host;
  let page;
  const problems = [];

  before(async () => {
    host = await startHost({ webgl: false });
    const logbook = await createFirstLog(host, problems);
    page = await openPage(host, problems);
    await page.evaluate(() => {
      localStorage.setItem('korvale.language', 'en');
      localStorage.setItem('korvale.seenVersion', '999.0.0');
    });
    const saved = await logbookRequest(page, logbook, { command: 'save', qso: contact(0, STATIONS[0]), expected_heads: [], restore: false });
    assert.equal(saved.error, undefined);
  });

  after(async () => {
    await page?.close();
    await host?.stop();
  });

  test('the squares are listed instead', async () => {
    await showScreen(page, 'dziennik');
    await page.getByRole('tab', { name: 'Map' }).click();
    await page.getByText('This window offers no WebGL graphics, so the map cannot be drawn. Squares and stations are listed below.').waitFor();
    await page.getByRole('button', { name: 'JO91: 1 QSO, stations: 1' }).click();
    await page.getByRole('region', { name: 'Contacts in JO91' }).waitFor();
    await axeInBothThemes(page, 'the log map without WebGL');
    assert.deepEqual(problems, []);
  });
});

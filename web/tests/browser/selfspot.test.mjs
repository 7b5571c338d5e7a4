// The rotator tile and the self-spot dialog in Chromium against the real
// back end: Hamlib's dummy rotor turns to the other station's bearing, a
// self-spot is checked as it is typed and sent to a fake POTA service on
// loopback, and the update chip names what a fake update server announced.
// Screenshots go to KORVALE_SCREENSHOTS when it names a folder.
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
const daemons = [];
let host;
let page;
let logbook;
let services;

const axeBoth = (where) => axeInBothThemes(page, where);

// `target` in both languages and themes; `reopen` brings it back after the
// reload that a language change needs.
async function shoot(name, target, reopen) {
  if (!shots) return;
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await showScreen(page, 'praca');
    await reopen();
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await transitionsEnded(page);
      await target().screenshot({ path: join(shots, `${name}-${language}-${scheme}.png`) });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await showScreen(page, 'praca');
}

const rotorTile = () => page.getByRole('group', { name: /^(Rotator|Rotor)$/ });
const rotorStatus = async () => (await logbookRequest(page, logbook, { command: 'snapshot' })).value.rotor.status;

before(async () => {
  services = await startFakeHttps({
    routes: { 'GET /v1/latest': { body: '{"version":"0.99.0","url":"https://korvale.org/"}', contentType: 'application/json' } },
  });
  host = await startHost({
    env: { KORVALE_CA_FILE: services.caFile, KORVALE_SERVICE_POTA: services.origin, KORVALE_SERVICE_UPDATE: services.origin },
  });
  logbook = await createFirstLog(host, problems);
  page = await openPage(host, problems);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await page.emulateMedia({ colorScheme: 'light' });
  const operating = (await logbookRequest(page, logbook, { command: 'snapshot' })).value.operating;
  const { error } = await logbookRequest(page, logbook, {
    command: 'set_operating',
    operating: {
      ...operating,
      station_callsign: 'SP5ABC',
      operator: 'SP5XYZ',
      my_gridsquare: 'KO02mb',
      band: '20m',
      mode: 'SSB',
      frequency_hz: 14_285_500,
      references: [{ program: 'POTA', code: 'SP-0123', side: 'local' }],
    },
  });
  assert.equal(error, undefined);
});

after(async () => {
  for (const d of daemons) d.kill();
  await host?.stop();
  await services?.close();
  assert.deepEqual(problems, []);
});

describe('rotator tile', () => {
  test("turns Hamlib's dummy rotor to the short path of the station typed", async () => {
    const port = await freeTcpPort();
    daemons.push(spawn('rotctld', ['-m', '1', '-T', '127.0.0.1', '-t', String(port)], { stdio: 'ignore' }));
    let answer = await logbookRequest(page, logbook, {
      command: 'configure_rotor',
      configuration: { connection: 'external', host: '127.0.0.1', port, min_az: null, max_az: null, launch: null },
    });
    assert.equal(answer.error, undefined);
    answer = await logbookRequest(page, logbook, { command: 'rotor_options', enabled: true });
    assert.equal(answer.error, undefined);

    await showScreen(page, 'praca');
    const tile = rotorTile();
    await tile.getByRole('img', { name: 'Rotator connected' }).waitFor({ timeout: 60_000 });
    // No station yet: both paths wait for a bearing.
    assert.equal(await tile.getByRole('button', { name: 'SP —°' }).isDisabled(), true);

    // A station a short turn from north: Hamlib's dummy rotor turns six
    // degrees a second.
    await page.getByRole('textbox', { name: 'Locator' }).fill('KO14');
    const short = tile.getByRole('button', { name: /^SP \d+°$/ });
    await short.waitFor();
    const bearing = Number((await short.innerText()).match(/(\d+)°/)[1]);
    assert.equal(await tile.getByRole('button', { name: `LP ${(bearing + 180) % 360}°` }).count(), 1);
    await short.click();
    // The dummy rotor moves in steps; the button is ticked once it points there.
    await tile.getByRole('button', { name: `✓ SP ${bearing}°` }).waitFor({ timeout: 60_000 });
    const status = await rotorStatus();
    assert.ok(Math.abs(status.azimuth - bearing) <= 3, JSON.stringify(status));

    // A typed heading: 361 is refused, 360 is north; the tile then offers to stop.
    const heading = tile.getByRole('textbox', { name: 'Antenna heading' });
    await heading.fill('361');
    await heading.press('Enter');
    assert.equal((await rotorStatus()).target, null);
    await heading.fill('360');
    await heading.press('Enter');
    await tile.getByText('→ 0°').waitFor({ timeout: 30_000 });
    await tile.getByRole('button', { name: '■ Stop' }).click();
    await tile.getByRole('button', { name: /^(✓ )?SP \d+°$/ }).waitFor({ timeout: 30_000 });

    await axeBoth('the work screen with the rotator');
    // The whole belt: the self-spot button under the profile, the rotator at the end.
    await shoot(
      'rotor-belt',
      () => page.getByRole('group', { name: /^(Station|Stacja)$/ }),
      async () => {
        await page.getByRole('textbox', { name: /^(Locator|Lokator)$/ }).fill('KO14');
        await rotorTile()
          .getByRole('button', { name: /^(✓ )?SP \d+°$/ })
          .waitFor({ timeout: 60_000 });
      },
    );
  });
});

// The belt's tiles, in rows as they lie: a tile starts a row when it lies
// wholly below every tile before it.
const beltRows = () =>
  page.getByRole('group', { name: /^(Station|Stacja)$/ }).evaluate((belt) => {
    const rows = [];
    let bottom = -Infinity;
    for (const tile of belt.children) {
      const box = tile.getBoundingClientRect();
      if (box.width === 0) continue;
      if (box.top >= bottom) rows.push([]);
      rows.at(-1).push(tile.className);
      bottom = Math.max(bottom, box.bottom);
    }
    const edge = belt.getBoundingClientRect().right;
    return { rows, overflow: belt.scrollWidth > belt.clientWidth || edge > document.documentElement.clientWidth };
  });

describe('rotator tile at 1280 pixels', () => {
  test('the belt keeps one row with the rotator, in both languages, turning or not', async () => {
    await page.setViewportSize({ width: 1280, height: 850 });
    try {
      for (const language of ['pl', 'en']) {
        await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
        await showScreen(page, 'praca');
        await page.getByRole('textbox', { name: /^(Locator|Lokator)$/ }).fill('JO90');
        const tile = rotorTile();
        await tile.getByRole('button', { name: /^(✓ )?SP \d+°$/ }).waitFor({ timeout: 60_000 });
        const still = await beltRows();
        assert.equal(still.rows.length, 1, `${language}: ${JSON.stringify(still.rows)}`);
        assert.equal(still.overflow, false, language);
        // Turning: the target and the stop button stand in for the paths.
        const heading = tile.getByRole('textbox', { name: /^(Antenna heading|Kierunek anteny)$/ });
        // Half a turn away, so that the dummy rotor is still on its way.
        await heading.fill(String((Math.round((await rotorStatus()).azimuth ?? 0) + 180) % 360));
        await heading.press('Enter');
        await tile.getByRole('button', { name: /Stop$/ }).waitFor({ timeout: 30_000 });
        const turning = await beltRows();
        assert.equal(turning.rows.length, 1, `${language} turning: ${JSON.stringify(turning.rows)}`);
        assert.equal(turning.overflow, false, `${language} turning`);
        await tile.getByRole('button', { name: /Stop$/ }).click();
        await tile.getByRole('button', { name: /^(✓ )?SP \d+°$/ }).waitFor({ timeout: 30_000 });
      }
    } finally {
      await page.setViewportSize({ width: 1280, height: 720 });
      await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
      await showScreen(page, 'praca');
    }
  });
});

describe('self-spot', () => {
  const dialog = () => page.getByRole('dialog', { name: /^(POTA spot|Spot POTA)$/ });
  const openDialog = async () => {
    await page.getByRole('button', { name: /^(Spot me|Spotuj się)/ }).click();
    await dialog().waitFor();
    await dialog().locator('.spot-preview .mono').waitFor();
  };

  test('the dialog checks the spot as it is typed and shows what POTA made of it', async () => {
    await showScreen(page, 'praca');
    await openDialog();
    const d = dialog();
    await d.getByText('SP5ABC · SP-0123 · 14285.5 kHz · SSB').waitFor();
    const send = d.getByRole('button', { name: 'Send spot' });

    // A park that is no POTA reference: the check says so and nothing can be sent.
    const park = d.getByRole('textbox', { name: 'Park' });
    await park.fill('sp-12');
    await d.getByText('A POTA reference looks like SP-0123.').waitFor();
    assert.equal(await send.isDisabled(), true);
    await park.fill('sp-0123');
    await d.getByRole('textbox', { name: 'Comment' }).fill('  QRV now ');
    await d.getByText('SP5ABC · SP-0123 · 14285.5 kHz · SSB · QRV now').waitFor();
    await page.waitForFunction(() => !document.querySelector('.spot-problems'));
    await axeBoth('the self-spot dialog');
    assert.deepEqual(
      services.requests.filter((r) => r.path === '/spot'),
      [],
      'the checks post nothing',
    );

    // The service's gateway fails: nobody knows whether the spot arrived.
    services.setRoute('POST /spot', { status: 503, body: '<html>busy</html>', contentType: 'text/html' });
    await send.click();
    await d
      .getByRole('alert')
      .getByText(/^POTA answered HTTP 503\. Check the public POTA spot list/)
      .waitFor({ timeout: 30_000 });
    const anyway = d.getByRole('button', { name: 'Send anyway' });
    assert.match(await anyway.getAttribute('class'), /danger/);

    services.setRoute('POST /spot', { status: 400, body: '{"message":" Spot too soon "}', contentType: 'application/json' });
    await anyway.click();
    await d.getByRole('alert').getByText('POTA refused the spot: Spot too soon').waitFor({ timeout: 30_000 });
    await axeBoth('the self-spot dialog after a refusal');

    services.setRoute('POST /spot', { status: 201, body: '{}' });
    await d.getByRole('button', { name: 'Send again' }).click();
    await d.getByRole('status').getByText('POTA accepted the spot.').waitFor({ timeout: 30_000 });
    assert.equal(await d.getByRole('button', { name: 'Done' }).count(), 1);
    const posts = services.requests.filter((r) => r.method === 'POST' && r.path === '/spot');
    assert.equal(posts.length, 3);
    assert.equal(posts[2].headers['content-type'], 'application/json');
    assert.deepEqual(JSON.parse(posts[2].body), {
      activator: 'SP5ABC',
      spotter: 'SP5XYZ',
      frequency: '14285.5',
      reference: 'SP-0123',
      mode: 'SSB',
      source: 'korvale',
      comments: 'QRV now',
    });
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('korvale.lastSpot')));
    assert.deepEqual(Object.keys(stored), ['SP5ABC:SP-0123']);
    await d.getByRole('button', { name: 'Done' }).click();
    await page.getByRole('button', { name: /^Spot me\s*0 min ago/ }).waitFor();

    services.setRoute('POST /spot', { status: 503, body: '' });
    await shoot('self-spot', dialog, async () => {
      await openDialog();
      await dialog()
        .getByRole('button', { name: /^(Send spot|Wyślij spot)$/ })
        .click();
      await dialog().getByRole('alert').waitFor({ timeout: 30_000 });
    });
    await page.keyboard.press('Escape');
  });
});

describe('update check', () => {
  test('the status bar names the version the update server announced, asked once a day', async () => {
    await showScreen(page, 'praca');
    await page.getByRole('button', { name: 'New version 0.99.0' }).waitFor({ timeout: 30_000 });
    const asked = services.requests.filter((r) => r.path === '/v1/latest');
    assert.deepEqual(
      asked.map((r) => r.query),
      ['v=0.48.1&os=linux&first=1'],
    );
  });
});

// The log's statistics view in Chromium against the real back end through
// the loopback host: the key numbers, years, bands and the DXCC table of a
// small log, the filter in force narrowing every card, the callsign fill for
// contacts without a country, and axe over the view in both themes.
// Screenshots in both themes and languages when KORVALE_SCREENSHOTS names a
// folder.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { createFirstLog, eventually, logbookRequest, openPage, showScreen, startHost, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let host;
let page;
let logbook;
const problems = [];

const qso = (call, start_utc, band, mode, fields = {}, grids = {}) => ({
  station_callsign: 'SP5ME',
  call,
  operator: 'SP5ME',
  start_utc,
  band,
  mode,
  frequency_hz: null,
  references: [],
  comment: '',
  fields,
  ...grids,
});

// Two with a country, one confirmed by LoTW; the other two lose the
// country that saving a new contact gives, so that the fill can place them
// again from their callsigns.
const CONTACTS = [
  qso('DL1ABC', '2025-05-04T10:00:00Z', '20m', 'CW', { DXCC: '230', LOTW_QSL_RCVD: 'Y' }),
  qso('OK1XYZ', '2026-03-01T11:00:00Z', '40m', 'SSB', { DXCC: '503' }),
  qso('G4AAA', '2026-03-02T09:30:00Z', '20m', 'FT8'),
  qso('SP9ABC', '2026-03-02T09:40:00Z', '2m', 'FM', {}, { gridsquare: 'KO00', my_gridsquare: 'JO91' }),
];

before(async () => {
  host = await startHost();
  logbook = await createFirstLog(host, problems);
  const setup = await openPage(host, problems);
  for (const contact of CONTACTS) {
    const r = await logbookRequest(setup, logbook, { command: 'save', qso: contact, expected_heads: [], restore: false });
    assert.equal(r.error, undefined);
  }
  const rows = await logbookRequest(setup, logbook, { command: 'rows', page: 'active', sort: 'call', limit: 10 });
  for (const row of rows.value.rows.filter((r) => ['G4AAA', 'SP9ABC'].includes(r.variants[0].change.qso.call))) {
    const qso = row.variants[0].change.qso;
    const r = await logbookRequest(setup, logbook, {
      command: 'save',
      id: row.id,
      qso: { ...qso, fields: {} },
      expected_heads: [row.variants[0].head],
      restore: false,
    });
    assert.equal(r.error, undefined, JSON.stringify(r.error));
  }
  await setup.close();
});

after(async () => {
  await host?.stop();
});

beforeEach(async () => {
  problems.length = 0;
  page = await openPage(host, problems);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await showScreen(page, 'dziennik');
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

const stats = () => page.locator('.statistics-panel');
const openStats = async () => {
  await page.getByRole('tab', { name: 'Statistics' }).click();
  await stats().getByRole('heading', { name: 'QSOs by year' }).waitFor();
};
const keyNumber = (caption) => stats().locator('.stats-key').filter({ hasText: caption }).locator('strong');

describe('statistics', () => {
  test('counts the log, narrows with the filter, and finds an entity by its number', async () => {
    await openStats();
    assert.equal(await keyNumber('QSO').first().textContent(), '4');
    assert.equal(await keyNumber('callsigns').textContent(), '4');
    assert.match(await keyNumber('DXCC').textContent(), /^2\/\d{3}$/);
    await stats().getByText('DXCC · 1 confirmed').waitFor();
    await stats().getByRole('listitem', { name: '2026: 3 QSO' }).waitFor();
    await stats().getByRole('listitem', { name: '20m: 2 QSOs, today 0' }).waitFor();
    await stats().getByRole('heading', { name: 'VHF · squares and ODX' }).waitFor();

    const dxcc = stats().locator('.dxcc-card');
    await dxcc.getByRole('searchbox', { name: 'Search entities' }).fill('230');
    assert.equal(await dxcc.locator('tbody tr').count(), 1);
    await dxcc.getByRole('img', { name: '20 m: confirmed' }).waitFor();
    await dxcc.getByRole('searchbox', { name: 'Search entities' }).fill('');
    const all = await dxcc.locator('tbody tr').count();
    await dxcc.getByRole('button', { name: /^Worked/ }).click();
    const held = await dxcc.locator('tbody tr').count();
    await dxcc.getByRole('button', { name: /^Missing/ }).click();
    assert.equal(held, 2);
    assert.equal(held + (await dxcc.locator('tbody tr').count()), all);

    await page.getByRole('searchbox', { name: 'Search the log' }).fill('DL1ABC');
    await stats().getByRole('listitem', { name: '2026: 3 QSO' }).waitFor({ state: 'detached' });
    await stats().getByRole('listitem', { name: '2025: 1 QSO' }).waitFor();
    assert.equal(await keyNumber('QSO').first().textContent(), '1');
    assert.equal(await stats().getByRole('heading', { name: 'VHF · squares and ODX' }).count(), 0);
    await axeInBothThemes(page, 'the statistics view');
  });

  test('fills the country of contacts without one from their callsigns', async () => {
    await openStats();
    const offer = stats().getByText(/without a country \(no DXCC field\)/);
    await offer.waitFor();
    assert.match(await offer.textContent(), /^2 contacts without a country/);
    await stats().getByRole('button', { name: 'Fill in from the callsign…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Fill in country and zones from the callsign' });
    await dialog.getByText('2 contacts without a country (no DXCC field).', { exact: false }).waitFor();
    await axeInBothThemes(page, 'the callsign fill dialog');
    await dialog.getByRole('button', { name: /^Fill in 2 contacts$/ }).click();
    await dialog.getByText('Filled in 2 contacts.').waitFor();
    await dialog.getByRole('button', { name: 'Done' }).click();
    await stats()
      .getByText(/without a country \(no DXCC field\)/)
      .waitFor({ state: 'detached' });
    // The offer and the counts are read again apart: the counts may come second.
    await eventually(async () => assert.match(await keyNumber('DXCC').textContent(), /^4\/\d{3}$/));
  });

  test('screenshots', { skip: !shots }, async () => {
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'dziennik');
      await page.getByRole('tab', { name: language === 'pl' ? 'Statystyki' : 'Statistics' }).click();
      await stats().locator('.dxcc-card').waitFor();
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `statistics-${language}-${scheme}.png`) });
        // The page scrolls inside the shell: a tall window shows every card.
        await page.setViewportSize({ width: 1280, height: 2600 });
        await page.screenshot({ path: join(shots, `statistics-cards-${language}-${scheme}.png`) });
        await page.setViewportSize({ width: 1280, height: 720 });
      }
      await page.emulateMedia({ colorScheme: 'light' });
    }
  });
});

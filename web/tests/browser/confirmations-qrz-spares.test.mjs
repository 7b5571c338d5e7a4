// The QRZ tab's clean-up of local copies in Chromium against the real back
// end, the QRZ logbook being a fake on 127.0.0.1: one log imported twice,
// once as written with seconds and once by a logger that keeps only the
// minute (the import's duplicate check compares to the second, so it lets
// both in), leaves two copies of each contact where QRZ has one; moving the
// later copies to the trash really moves one of each pair.
// Screenshots go to KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { closeDialog, openLogPage, startConfirmationsHost } from './confirmations-host.mjs';
import { chooseNext } from './dialogs.mjs';
import { adifRecord } from './fake-adif.mjs';
import { openPage, showScreen, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const record = (call, date, time, band, mode) => ({ STATION_CALLSIGN: 'SP5ME', CALL: call, QSO_DATE: date, TIME_ON: time, BAND: band, MODE: mode });
// Two contacts, each of them once in QRZ.
const RECORDS = [record('DL1AB', '20260301', '102030', '20m', 'CW'), record('OK1XY', '20260302', '110015', '40m', 'SSB')];
const toMinute = (r) => ({ ...r, TIME_ON: r.TIME_ON.slice(0, 4) });

let setup;
let page;
let files;
let firstIds;
let laterIds;
const problems = [];
const dialog = () => page.locator('dialog.confirmation-modal');
const duplicates = () => dialog().getByRole('region', { name: /^(Duplicates|Duplikaty)$/ });
const request = (r) => setup.request(page, r);
const rows = async (which) => {
  const answer = await request({ command: 'rows', page: which, sort: 'time', limit: 100 });
  assert.equal(answer.error, undefined, answer.error);
  return answer.value.rows.map((view) => view.id).sort();
};

before(async () => {
  setup = await startConfirmationsHost({ qrzKeys: ['SP5ME'], problems });
  for (const fields of RECORDS) setup.qrz.add(fields, false);
  files = mkdtempSync(join(tmpdir(), 'korvale-qrz-spares-'));
  page = await openPage(setup.host, problems);
  for (const [name, records] of [
    ['seconds.adi', RECORDS],
    ['minutes.adi', RECORDS.map(toMinute)],
  ]) {
    const file = join(files, name);
    writeFileSync(file, `<ADIF_VER:5>3.1.4<EOH>${records.map(adifRecord).join('')}`);
    await chooseNext(setup.host, file);
    const picked = await page.evaluate((l) => window.__KORVALE_HOST__.invoke('pick_adif', { logbook: l }), setup.logbook);
    const imported = await request({ command: 'import_adif', path: picked.selection });
    assert.equal(imported.value?.added, records.length, `${name}: ${JSON.stringify(imported)}`);
    firstIds ??= await rows('active');
  }
  laterIds = (await rows('active')).filter((id) => !firstIds.includes(id));
  await page.close();
});

after(async () => {
  await setup?.stop();
  if (files) rmSync(files, { recursive: true, force: true });
});

beforeEach(async () => {
  problems.length = 0;
  page = await openLogPage(setup.host, problems, 'qrz');
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

const compare = async () => {
  await page.getByRole('button', { name: /^(Confirmations|Potwierdzenia): / }).click();
  await dialog().locator('.service-actions button:not(.primary):not([disabled])').click();
};
const openCompared = async () => {
  await compare();
  await dialog().locator('.service-reviews summary').click();
};

describe('the QRZ tab with local copies of one QRZ entry', () => {
  test('screenshots', { skip: !shots }, async () => {
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'dziennik');
      await openCompared();
      await duplicates().waitFor();
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `confirmations-qrz-spares-${language}-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
      await closeDialog(page);
    }
  });

  test('moves the later copy of each contact to the trash and keeps the first', async () => {
    assert.equal(laterIds.length, RECORDS.length);
    await openCompared();
    const list = duplicates();
    assert.deepEqual(await list.getByRole('listitem').allInnerTexts(), [
      'DL1AB · 20m · 2026-03-01 10:20 UTC CW — here: 2, in QRZ: 1',
      'OK1XY · 40m · 2026-03-02 11:00 UTC SSB — here: 2, in QRZ: 1',
    ]);
    await axeInBothThemes(page, 'the QRZ duplicates');
    await list.getByRole('button', { name: 'Move the later copies to the trash (2)' }).click();
    await dialog().getByText('Moved to the trash: 2 contacts.').waitFor();
    assert.equal(await list.count(), 0);

    // The first import's copies stay; the second's are in the trash.
    assert.deepEqual(await rows('active'), firstIds);
    assert.deepEqual(await rows('trash'), laterIds);
    await closeDialog(page);

    // Comparing again finds one copy of each, as QRZ has.
    await compare();
    await dialog()
      .getByText(/^In QRZ: 2 · Confirmed: 0/)
      .waitFor();
    assert.equal(await dialog().locator('.service-reviews').count(), 0);
    await closeDialog(page);
  });
});

// A logbook whose store was changed behind korvale's back, as a disk fault
// or another program would change it, opened in Chromium through the
// loopback host: the log lists the rest, names the damaged contact and
// rebuilds it from its signed events.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { createFirstLog, logbookRequest, openPage, showScreen, startHost, steady, transitionsEnded } from './host.mjs';
import { tamperView } from './stores.mjs';

// Set to a folder to keep screenshots of the notice in both themes and languages.
const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let folder;
let host;
let logbook;
const problems = [];

const contact = (call, minute) => ({
  station_callsign: 'SP5ME',
  operator: 'SP5ME',
  call,
  start_utc: `2025-05-04T10:${String(minute).padStart(2, '0')}:00Z`,
  band: '20m',
  mode: 'CW',
  frequency_hz: 14_025_000,
  references: [],
  comment: '',
});

before(async () => {
  folder = join(mkdtempSync(join(tmpdir(), 'korvale-damaged-')), 'data');
  // The first host writes the log and stops; the second opens the store as
  // the damage left it.
  const first = await startHost({ folder });
  try {
    logbook = await createFirstLog(first, problems);
    const page = await openPage(first, problems);
    for (const [i, call] of ['OK1ABC', 'DL1ABC', 'G4ABC'].entries()) {
      const saved = await logbookRequest(page, logbook, { command: 'save', qso: contact(call, i), expected_heads: [], restore: false });
      assert.equal(saved.error, undefined, JSON.stringify(saved.error));
    }
    await page.close();
  } finally {
    await first.stop();
  }
  tamperView(folder, logbook, '"DL1ABC"', '"DL1ABD"');
  host = await startHost({ folder });
});

after(async () => {
  await host?.stop();
  if (folder) rmSync(join(folder, '..'), { recursive: true, force: true });
});

test('a contact whose stored record was changed is named, the rest stay listed, and the rebuild brings it back', async () => {
  const page = await openPage(host, problems);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await showScreen(page, 'dziennik');
  const notice = page.locator('.log-damaged');
  const range = page.locator('nav.paging .range');
  const table = page.locator('table.log-table tbody');
  await notice.getByText(/is damaged: .* so they are not in the list: DL1ABC \(2025-05-04 10:01Z\)$/).waitFor();
  await range.getByText('1–2 of 2', { exact: true }).waitFor();
  for (const call of ['OK1ABC', 'G4ABC']) await table.getByText(call, { exact: true }).waitFor();
  assert.equal(await table.getByText('DL1ABD').count(), 0, 'the changed text is never shown');
  if (shots) {
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'dziennik');
      await notice.waitFor();
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `log-damaged-${language}-${scheme}.png`) });
      }
    }
    await page.emulateMedia({ colorScheme: 'light' });
  }
  // Notices above it may still arrive and move it under a loaded machine,
  // taking the click with them: the button is clicked where it rests.
  const rebuild = notice.getByRole('button');
  await steady(() => rebuild.boundingBox());
  await rebuild.click();
  await notice.waitFor({ state: 'detached' });
  await table.getByText('DL1ABC', { exact: true }).waitFor();
  assert.equal(await table.locator('tr').count(), 3);
  await page.close();
  assert.deepEqual(problems, []);
});

// The export packages screen in Chromium against the real back end through
// the loopback host: a package checked and saved into the folder the save
// dialog answers, its files read back against the manifest, a recipe whose
// required fields the log lacks, a folder that exists, and axe over the
// screen. Screenshots of the screen in both themes and languages when
// KORVALE_SCREENSHOTS names a folder.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { chooseNext } from './dialogs.mjs';
import { createFirstLog, logbookRequest, openPage, showScreen, startHost, transitionsEnded } from './host.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let host;
let page;
let logbook;
let files;
const problems = [];

const CONTACTS = [
  ['SP5ME', 'DL1ABC', '2025-05-04T10:00:00Z'],
  ['SP5ME', 'OK1XYZ', '2025-05-04T11:00:00Z'],
  ['SP5ME/P', 'G4AAA', '2025-05-05T09:30:00Z'],
].map(([station_callsign, call, start_utc]) => ({
  station_callsign,
  call,
  operator: 'SP5ME',
  start_utc,
  band: '20m',
  mode: 'CW',
  frequency_hz: 14_030_000,
  references: [],
  comment: '',
}));

before(async () => {
  host = await startHost();
  logbook = await createFirstLog(host, problems);
  files = mkdtempSync(join(tmpdir(), 'korvale-export-'));
  const setup = await openPage(host, problems);
  for (const qso of CONTACTS) {
    const r = await logbookRequest(setup, logbook, { command: 'save', qso, expected_heads: [], restore: false });
    assert.equal(r.error, undefined);
  }
  await setup.close();
});

after(async () => {
  await host?.stop();
  if (files) rmSync(files, { recursive: true, force: true });
});

beforeEach(async () => {
  problems.length = 0;
  page = await openPage(host, problems);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await showScreen(page, 'export');
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

async function axe(where) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() =>
    window.axe
      .run(document, { resultTypes: ['violations'] })
      .then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)),
  );
  assert.deepEqual(result, [], `axe on ${where}`);
}

const screen = () => page.locator('section.export-packages');
const check = () => screen().getByRole('button', { name: 'Check the package contents' }).click();
const chooseRecipe = (label) => screen().getByRole('combobox', { name: 'File split' }).selectOption({ label });

describe('export packages', () => {
  test('checks a package, saves it into the chosen new folder, and the files match their manifest', async () => {
    await check();
    await screen().getByRole('heading', { name: '3 QSO · 2 ADIF files' }).waitFor();
    await screen().getByText('Left out of the package: 0. Ready to save.').waitFor();
    await screen().getByText('SP5ME — 2 QSO').waitFor();
    await axe('the export screen with a preview');

    const folder = join(files, 'package');
    await chooseNext(host, folder);
    const save = screen().getByRole('button', { name: 'Save package…' });
    await save.click();
    await screen().getByText(`Package saved in ${folder}. The files are ready to hand over.`).waitFor();
    assert.equal(await save.isDisabled(), true);

    const names = readdirSync(folder).sort();
    assert.deepEqual(names, ['SP5ME-P.adi', 'SP5ME.adi', 'manifest.json', 'rules.json']);
    const manifest = JSON.parse(readFileSync(join(folder, 'manifest.json'), 'utf8'));
    assert.equal(manifest.format, 'korvale.export/1');
    assert.equal(manifest.ready, true);
    for (const f of manifest.files)
      assert.equal(
        createHash('sha256')
          .update(readFileSync(join(folder, f.name)))
          .digest('hex'),
        f.digest,
        f.name,
      );
    assert.equal(JSON.parse(readFileSync(join(folder, 'rules.json'), 'utf8')).kind, 'yaml');

    // The same folder again: refused, and the package stays as it was.
    await screen().getByRole('textbox', { name: 'Station callsign to export' }).fill('SP5ME');
    await check();
    await screen().getByRole('heading', { name: '2 QSO · 1 ADIF file' }).waitFor();
    // The contact of SP5ME/P was never taken in: nothing of this package is left out.
    await screen().getByText('Left out of the package: 0. Ready to save.').waitFor();
    await chooseNext(host, folder);
    await screen().getByRole('button', { name: 'Save package…' }).click();
    await screen().getByRole('alert').getByText('Choose a new package folder. An existing folder is never overwritten.').waitFor();
    assert.deepEqual(readdirSync(folder).sort(), names);
  });

  test('a recipe the log does not satisfy lists what to correct and cannot be saved', async () => {
    await chooseRecipe('By POTA reference and UTC date · ADIF template');
    await screen().getByText('A file-split template. It does not check POTA credit rules.').waitFor();
    await check();
    await screen().getByRole('heading', { name: 'To correct: 3' }).waitFor();
    await screen().getByText('DL1ABC: Fill in: my locator, report sent, report received, my reference').waitFor();
    await screen().getByText('Left out of the package: 3. Correct the entries shown or choose a different range.').waitFor();
    assert.equal(await screen().getByRole('button', { name: 'Save package…' }).isDisabled(), true);
    await axe('the export screen with issues');
  });

  test('own rules: an unknown recipe field is refused with its text, and bad dates block the check', async () => {
    await chooseRecipe('Own YAML rules');
    const box = screen().getByRole('textbox', { name: 'YAML definition' });
    const text = await box.inputValue();
    assert.match(text, /id: korvale\.adif/);
    await box.fill(text.replace('    required_fields: [CALL, STATION_CALLSIGN, BAND, MODE, QSO_DATE, TIME_ON]\n', '    colour: red\n'));
    await check();
    await screen().getByRole('alert').getByText('invalid Darered YAML').waitFor();

    // The bounds' placeholders are examples, not values already set.
    for (const [name, example] of [
      ['From · UTC', 'e.g. 2026-09-01 00:00'],
      ['To · UTC, exclusive', 'e.g. 2026-09-30 23:59'],
    ])
      assert.equal(await screen().getByRole('textbox', { name }).getAttribute('placeholder'), example);
    await screen().getByRole('textbox', { name: 'From · UTC' }).fill('2025-13-01');
    await screen().getByText('Enter the date as YYYY-MM-DD, with or without a UTC time: 2026-09-01 12:00.').waitFor();
    assert.equal(await screen().getByRole('button', { name: 'Check the package contents' }).isDisabled(), true);
  });

  test('the activity choice shows its first option whole at 1280 and 1024 pixels in both languages', async () => {
    // The select's own width, less its padding and arrow, against its text
    // in the select's font.
    const room = () =>
      screen()
        .locator('label.activity select')
        .evaluate((select) => {
          const style = getComputedStyle(select);
          const context = document.createElement('canvas').getContext('2d');
          context.font = style.font;
          const text = context.measureText(select.selectedOptions[0].text).width;
          const inner = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
          return { text: Math.ceil(text), inner: Math.floor(inner) };
        });
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'export');
      for (const width of [1280, 1024]) {
        await page.setViewportSize({ width, height: 800 });
        const { text, inner } = await room();
        assert.ok(text <= inner, `${language} at ${width} px: the text takes ${text} px, the select gives ${inner}`);
      }
    }
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  test('screenshots', { skip: !shots }, async () => {
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'export');
      await screen().locator('.actions button.primary').first().click();
      await screen().locator('.export-preview').waitFor();
      for (const width of [1280, 1024])
        for (const scheme of ['light', 'dark']) {
          await page.setViewportSize({ width, height: 800 });
          await page.emulateMedia({ colorScheme: scheme });
          await transitionsEnded(page);
          await page.screenshot({ path: join(shots, `export-${width}-${language}-${scheme}.png`), fullPage: true });
        }
      // A recipe the log does not satisfy: the issues and what is left out.
      await screen().locator('select').first().selectOption('reference');
      await screen().locator('.actions button.primary').first().click();
      await screen().locator('.export-issues').waitFor();
      await screen().locator('.export-issues').scrollIntoViewIfNeeded();
      for (const scheme of ['light', 'dark']) {
        await page.setViewportSize({ width: 1280, height: 800 });
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `export-issues-${language}-${scheme}.png`), fullPage: true });
      }
      await page.emulateMedia({ colorScheme: 'light' });
    }
  });
});

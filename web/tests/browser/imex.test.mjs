// Import and export through the back end's file dialogs, in Chromium against
// the real back end through the loopback host: a Windows-1250 ADIF file
// picked in the open dialog and imported through the import dialog, the ADIF
// exports of the log screen's export menu and the Cabrillo dialog saved
// through the save dialog, each file read back here. The dialogs are
// answered by the test hook where a person would choose.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { chooseNext, shownDialogs } from './dialogs.mjs';
import { createFirstLog, logbookRequest, openPage, showScreen, startHost, transitionsEnded } from './host.mjs';
import { importStateFiles } from './stores.mjs';
import { installWire } from './wire.mjs';

// Set to a folder to keep screenshots of the dialogs in both themes and languages.
const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let host;
let page;
let logbook;
let files;
const problems = [];

// The letters the fixtures need, in Windows-1250.
const CP1250 = new Map(
  Object.entries({ ą: 0xb9, ć: 0xe6, ę: 0xea, ł: 0xb3, Ł: 0xa3, ń: 0xf1, ó: 0xf3, ś: 0x9c, Ś: 0x8c, ź: 0x9f, ż: 0xbf, Ż: 0xaf }),
);
function cp1250(text) {
  return Buffer.from(
    [...text].map((c) => {
      if (c.charCodeAt(0) < 0x80) return c.charCodeAt(0);
      const byte = CP1250.get(c);
      if (byte === undefined) throw new Error(`no Windows-1250 byte for ${c} in this fixture`);
      return byte;
    }),
  );
}

// One ADIF record: lengths count bytes, one byte a letter in Windows-1250.
const record = (fields) =>
  Object.entries(fields)
    .map(([k, v]) => `<${k}:${cp1250(v).length}>${v}`)
    .join('') + '<EOR>\n';

// The third record says nobody's log it is: its owner is asked for.
const POLISH = [
  { CALL: 'SP9ABC', BAND: '20M', NAME: 'Łukasz Ząbek', QTH: 'Żywiec', COMMENT: 'Dzięki za łączność' },
  { CALL: 'SQ2XYZ', BAND: '40M', NAME: 'Bożena Kuś', QTH: 'Łódź' },
  { CALL: 'SP3QRS', BAND: '20M', NAME: 'Michał Ślązak', QTH: 'Głogów', owner: false },
  { CALL: 'DL1ABC', BAND: '40M', NAME: 'Hans', QTH: 'Berlin' },
];

// The fixture as a Windows-1250 file; `day` keeps files of separate runs
// from being duplicates of each other.
function writePolishFile(name, day = '20250405') {
  const body = POLISH.map(({ owner, ...f }, i) =>
    record({
      ...f,
      QSO_DATE: day,
      TIME_ON: `1${i}0000`,
      MODE: 'SSB',
      ...(owner === false ? {} : { STATION_CALLSIGN: 'SP5ZZZ' }),
    }),
  ).join('');
  const path = join(files, name);
  writeFileSync(path, Buffer.concat([Buffer.from('Written by the import test\n<EOH>\n'), cp1250(body)]));
  return path;
}

// The records of an ADIF file: lengths count bytes, values are UTF-8.
function readAdif(path) {
  const bytes = readFileSync(path);
  const records = [];
  let current = {};
  let at = bytes.indexOf('<EOH>', 0, 'latin1');
  assert.ok(at >= 0, 'the file has a header');
  at += 5;
  for (;;) {
    const open = bytes.indexOf('<', at);
    if (open < 0) break;
    const close = bytes.indexOf('>', open);
    const [name, length] = bytes
      .subarray(open + 1, close)
      .toString('latin1')
      .split(':');
    if (name.toUpperCase() === 'EOR') {
      records.push(current);
      current = {};
      at = close + 1;
      continue;
    }
    const n = Number(length);
    current[name.toUpperCase()] = bytes.subarray(close + 1, close + 1 + n).toString('utf8');
    at = close + 1 + n;
  }
  return records;
}

before(async () => {
  host = await startHost();
  await host.context.addInitScript(installWire);
  files = mkdtempSync(join(tmpdir(), 'korvale-imex-'));
  logbook = await createFirstLog(host, problems);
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
  await open();
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

const open = () => showScreen(page, 'dziennik');
const request = (req) => logbookRequest(page, logbook, req);

// The stored contacts by callsign: {call: fields and station callsign}.
async function stored() {
  const reply = await request({ command: 'rows', page: 'active', sort: 'call', limit: 1000 });
  assert.equal(reply.error, undefined, JSON.stringify(reply.error));
  const out = {};
  for (const row of reply.value.rows) {
    const qso = row.variants.find((v) => v.change.kind !== 'delete').change.qso;
    out[qso.call] = { station: qso.station_callsign, name: qso.fields?.NAME, qth: qso.fields?.QTH, comment: qso.comment };
  }
  return out;
}

const importDialog = () => page.getByRole('dialog', { name: 'ADIF import' });

// Picks `path` in the open dialog and waits for the dry run with samples.
async function startImport(path) {
  await chooseNext(host, path);
  await page.getByRole('button', { name: 'Import ADIF / Cabrillo…' }).click();
  await importDialog().getByRole('heading', { name: 'Examples from the file' }).waitFor();
}

async function giveOwner(call) {
  const dialog = importDialog();
  await dialog.getByRole('textbox', { name: 'Station callsign for records without one' }).fill(call);
  await dialog.getByRole('button', { name: 'Apply' }).click();
  await dialog.getByRole('button', { name: 'Import 4 contacts' }).waitFor();
}

// Records every value the bar shows and every status line under it.
function watchProgress() {
  return page.evaluate(() => {
    const seen = (window.__progress = { values: [], lines: [] });
    const look = () => {
      const bar = document.querySelector('.import-progress progress');
      if (!bar) return;
      if (seen.values.at(-1) !== bar.value) seen.values.push(bar.value);
      const line = bar.parentElement.querySelector('span')?.textContent;
      if (line && seen.lines.at(-1) !== line) seen.lines.push(line);
    };
    new MutationObserver(look).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
}

describe('import and export', () => {
  test('a Windows-1250 ADIF file: the second dry run decodes it, the owner is asked, the import moves forward', async () => {
    const path = writePolishFile('polish.adi');
    await startImport(path);
    const dialog = importDialog();
    assert.equal(await dialog.getByRole('combobox', { name: 'File encoding' }).inputValue(), 'windows-1250');
    // The file's own letters, decoded: the first samples in record order.
    assert.deepEqual((await dialog.locator('ul.samples li').allInnerTexts()).slice(0, 5), [
      'Dzięki za łączność',
      'Łukasz Ząbek',
      'Żywiec',
      'Bożena Kuś',
      'Łódź',
    ]);
    const summary = async () => (await dialog.locator('.import-summary').innerText()).replace(/\s+/g, ' ');
    assert.equal(await summary(), 'New 3 Already in the log 0 To check 1');
    await dialog.getByText('1 record does not say whose log it is. Enter the callsign you operated under.').waitFor();
    // The question is in sight, clear of the sticky actions, without scrolling by hand.
    await page.waitForFunction(() => {
      const input = document.querySelector('dialog.import-dialog form.owner input');
      const box = input?.getBoundingClientRect();
      if (!box || box.bottom > innerHeight) return false;
      return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2) === input && document.activeElement === input;
    });
    // The owned records could be imported as they are.
    assert.equal(await dialog.getByRole('button', { name: 'Import 3 contacts' }).isEnabled(), true);

    await giveOwner('sp5zzz');
    assert.equal(await dialog.getByRole('textbox', { name: 'Station callsign for records without one' }).count(), 0);
    assert.equal(await summary(), 'New 4 Already in the log 0 To check 0');
    await dialog.getByText('Own callsign SP5ZZZ', { exact: true }).waitFor();

    await watchProgress();
    // The answer is held a moment after it arrives, so that the bar can be
    // seen at its end before the report replaces it.
    await page.evaluate(() => window.__wire.hold('import_adif', 3000));
    await dialog.getByRole('button', { name: 'Import 4 contacts' }).click();
    await dialog.getByText('Imported 4 contacts.').waitFor({ timeout: 30_000 });
    const { values, lines } = await page.evaluate(() => window.__progress);
    assert.ok(values.length > 1, `the bar moved: ${JSON.stringify(values)}`);
    for (let i = 1; i < values.length; i++) assert.ok(values[i] >= values[i - 1], `the bar went back: ${JSON.stringify(values)}`);
    assert.equal(values.at(-1), 1);
    assert.equal(lines.at(-1), 'Saving 4 / 4');
    await dialog.getByRole('button', { name: 'Done' }).click();

    await page.locator('nav.paging .range').getByText('1–4 of 4').waitFor();
    const table = page.locator('table.log-table tbody');
    for (const call of ['SP9ABC', 'SQ2XYZ', 'SP3QRS', 'DL1ABC']) await table.getByText(call, { exact: true }).waitFor();
    await table.getByText('Dzięki za łączność').waitFor();
    assert.deepEqual(await stored(), {
      DL1ABC: { station: 'SP5ZZZ', name: 'Hans', qth: 'Berlin', comment: '' },
      SP3QRS: { station: 'SP5ZZZ', name: 'Michał Ślązak', qth: 'Głogów', comment: '' },
      SP9ABC: { station: 'SP5ZZZ', name: 'Łukasz Ząbek', qth: 'Żywiec', comment: 'Dzięki za łączność' },
      SQ2XYZ: { station: 'SP5ZZZ', name: 'Bożena Kuś', qth: 'Łódź', comment: '' },
    });

    // The same file again has nothing new.
    await startImport(path);
    await importDialog().getByRole('button', { name: 'Nothing new to import' }).waitFor();
    assert.equal(await importDialog().getByRole('button', { name: 'Nothing new to import' }).isDisabled(), true);
    await importDialog().getByRole('button', { name: 'Cancel' }).click();
  });

  test('ADIF exports of the whole log, the search results and a selection, read back from the chosen files', async () => {
    await page.locator('nav.paging .range').getByText('1–4 of 4').waitFor();
    const before = (await shownDialogs(host)).length;
    const exportTo = async (file, item) => {
      const path = join(files, file);
      await chooseNext(host, path);
      await page.getByRole('button', { name: 'Export' }).click();
      await page.getByRole('menuitem', { name: item }).click();
      return path;
    };

    const whole = await exportTo('whole.adi', 'Whole log · ADIF');
    await page.getByText('Saved 4 QSOs to whole.adi.').waitFor();

    await page.locator('.log-filters').getByRole('button', { name: 'Band' }).click();
    await page.getByRole('button', { name: /^40m/ }).click();
    await page.keyboard.press('Escape');
    await page.locator('nav.paging .range').getByText('1–2 of 2').waitFor();
    const found = await exportTo('found.adi', /^Search results 2$/);
    await page.getByText('Saved 2 QSOs to found.adi.').waitFor();

    await page.getByRole('checkbox', { name: /^Select QSO SQ2XYZ / }).check();
    const chosen = await exportTo('chosen.adi', /^Selected 1$/);
    await page.getByText('Saved 1 QSO to chosen.adi.').waitFor();

    const calls = (path) =>
      readAdif(path)
        .map((r) => r.CALL)
        .sort();
    assert.deepEqual(calls(whole), ['DL1ABC', 'SP3QRS', 'SP9ABC', 'SQ2XYZ']);
    assert.deepEqual(calls(found), ['DL1ABC', 'SQ2XYZ']);
    assert.deepEqual(calls(chosen), ['SQ2XYZ']);
    const named = Object.fromEntries(readAdif(whole).map((r) => [r.CALL, [r.NAME, r.QTH, r.STATION_CALLSIGN]]));
    assert.deepEqual(named, {
      DL1ABC: ['Hans', 'Berlin', 'SP5ZZZ'],
      SP3QRS: ['Michał Ślązak', 'Głogów', 'SP5ZZZ'],
      SP9ABC: ['Łukasz Ząbek', 'Żywiec', 'SP5ZZZ'],
      SQ2XYZ: ['Bożena Kuś', 'Łódź', 'SP5ZZZ'],
    });

    // One save dialog each, proposing the logbook's name, the day and the count.
    const dialogs = (await shownDialogs(host)).slice(before);
    assert.deepEqual(
      dialogs.map((d) => [d.action, d.filters]),
      Array(3).fill(['save_file', [{ name: 'ADIF', extensions: ['adi'] }]]),
    );
    const [wholeName, foundName, chosenName] = dialogs.map((d) => d.proposed_name);
    assert.match(wholeName, /^Personal_\d{4}-\d\d-\d\d\.adi$/);
    assert.match(foundName, /^Personal_\d{4}-\d\d-\d\d_2-QSO\.adi$/);
    assert.match(chosenName, /^Personal_\d{4}-\d\d-\d\d_1-QSO\.adi$/);
  });

  test("an export over korvale's own store and an import of its backup.json are refused by name, and the log stays whole", async () => {
    await page.locator('nav.paging .range').getByText('1–4 of 4').waitFor();
    const contacts = await stored();

    const store = join(host.data, 'korvale.sqlite3');
    await chooseNext(host, store);
    await page.getByRole('button', { name: 'Export' }).click();
    await page.getByRole('menuitem', { name: 'Whole log · ADIF' }).click();
    await page
      .getByText(`${store} belongs to korvale's own data, in the program's data folder; nothing is saved there. Choose another place.`)
      .waitFor();

    const settings = join(host.data, 'backup.json');
    await chooseNext(host, settings);
    await page.getByRole('button', { name: 'Import ADIF / Cabrillo…' }).click();
    await page
      .getByText(`${settings} belongs to korvale's own data, in the program's data folder; korvale does not open it. Choose another file or folder.`)
      .waitFor();
    assert.equal(await importDialog().count(), 0);

    await page.reload();
    await open();
    await page.locator('nav.paging .range').getByText('1–4 of 4').waitFor();
    assert.deepEqual(await stored(), contacts);
  });

  test('a contest session into a Cabrillo file through the dialog', async () => {
    const operating = {
      station_callsign: 'SP5ZZZ',
      operator: 'SP5ZZZ',
      my_gridsquare: 'KO02md',
      band: '20m',
      mode: 'CW',
      frequency_hz: 14_025_000,
      contest_id: 'SP-DX-CW',
      serial: 1,
    };
    assert.equal((await request({ command: 'set_operating', operating })).error, undefined);
    const logged = [
      ['DL1ABC', '2025-04-06T10:00:00Z', '015 jo62'],
      ['OK1XYZ', '2025-04-06T10:05:00Z', '7 jo70'],
      ['G4ABC', '2025-04-06T10:09:00Z', '102 io91'],
    ];
    for (const [i, [call, start, exchange]] of logged.entries()) {
      const id = `00000000-0000-4000-8000-00000000000${i + 1}`;
      const r = await request({ command: 'log_entry', id, entry: { call, start_utc: start, exchange_received: exchange } });
      assert.equal(r.error, undefined, JSON.stringify(r.error));
    }
    await open();
    await page.getByRole('button', { name: 'Export' }).click();
    await page.getByRole('menuitem', { name: 'Contest · Cabrillo…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Contest · Cabrillo' });
    const contest = dialog.getByRole('combobox', { name: 'Contest' });
    assert.match(await contest.locator('option:checked').innerText(), /^SP-DX-CW · 6 Apr 2025, 10:00 · 3 QSO$/);
    // The categories the contacts suggest.
    assert.equal(await dialog.getByRole('combobox', { name: 'Band' }).inputValue(), '20M');
    assert.equal(await dialog.getByRole('combobox', { name: 'Mode' }).inputValue(), 'CW');

    await dialog.getByRole('combobox', { name: 'Operators' }).selectOption('SINGLE-OP');
    await dialog.getByRole('combobox', { name: 'Power' }).selectOption('LOW');
    await dialog.getByRole('combobox', { name: 'Number digits' }).selectOption({ label: '001, 002…' });
    await dialog.getByRole('combobox', { name: 'Spacing' }).selectOption({ label: 'with a space' });
    await dialog.getByRole('textbox', { name: 'Name' }).fill('Jan Kowalski');
    await dialog.getByRole('textbox', { name: 'Location' }).fill('dx');
    assert.equal(await dialog.getByRole('textbox', { name: 'Location' }).inputValue(), 'DX');
    const preview = dialog.locator('pre.cabrillo-preview');
    // Each change asks for its own preview, and one may be shown before the
    // next change is made: the one to read carries the last changes too.
    await page.waitForFunction(() => {
      const text = document.querySelector('pre.cabrillo-preview')?.textContent ?? '';
      return ['001 KO02MD', 'NAME: Jan Kowalski', 'LOCATION: DX'].every((part) => text.includes(part));
    });
    const shown = (await preview.innerText()).split('\n');
    assert.equal(shown.at(-2), '…');
    assert.equal(shown.at(-1), 'END-OF-LOG:');

    const path = join(files, 'contest.cbr');
    await chooseNext(host, path);
    await dialog.getByRole('button', { name: 'Save .cbr file…' }).click();
    await dialog.getByText(`Saved: ${path}`).waitFor();
    const saved = (await shownDialogs(host)).at(-1);
    assert.deepEqual(saved, {
      action: 'save_file',
      filters: [{ name: 'Cabrillo', extensions: ['cbr', 'log', 'txt'] }],
      proposed_name: 'SP5ZZZ.cbr',
      // The system's own title and starting folder.
      title: null,
      start_folder: null,
    });

    const text = readFileSync(path, 'utf8');
    assert.ok(text.endsWith('END-OF-LOG:\r\n'), 'CRLF line ends');
    const lines = text.split('\r\n').slice(0, -1);
    assert.deepEqual(lines, [
      'START-OF-LOG: 3.0',
      'CONTEST: SP-DX-CW',
      'CALLSIGN: SP5ZZZ',
      'LOCATION: DX',
      'CATEGORY-OPERATOR: SINGLE-OP',
      'CATEGORY-BAND: 20M',
      'CATEGORY-MODE: CW',
      'CATEGORY-POWER: LOW',
      'GRID-LOCATOR: KO02MD',
      'NAME: Jan Kowalski',
      'OPERATORS: SP5ZZZ',
      lines.find((l) => l.startsWith('CREATED-BY: ')),
      'QSO: 14025 CW 2025-04-06 1000 SP5ZZZ        599 001 KO02MD DL1ABC        599 015 JO62',
      'QSO: 14025 CW 2025-04-06 1005 SP5ZZZ        599 002 KO02MD OK1XYZ        599 7 JO70',
      'QSO: 14025 CW 2025-04-06 1009 SP5ZZZ        599 003 KO02MD G4ABC         599 102 IO91',
      'END-OF-LOG:',
    ]);
    // The preview is the same text, cut after the first contact line.
    assert.deepEqual(shown.slice(0, -2), lines.slice(0, 13));
  });

  test('screenshots of the dialogs in both languages and themes', { skip: !shots }, async () => {
    const both = async (name) => {
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `${name}-${scheme}.png`) });
      }
    };
    for (const [language, day, importLabel, cabrillo] of [
      ['pl', '20250407', /^Importuj 4/, 'Zawody · Cabrillo…'],
      ['en', '20250408', /^Import 4/, 'Contest · Cabrillo…'],
    ]) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await open();
      await chooseNext(host, writePolishFile(`shots-${language}.adi`, day));
      await page.locator('.toolbar-end > button').first().click();
      const dialog = page.locator('dialog.import-dialog');
      await dialog.locator('ul.samples').waitFor();
      await both(`import-samples-${language}`);
      await dialog.locator('form.owner input').fill('SP5ZZZ');
      await dialog.locator('form.owner button').click();
      await dialog.getByRole('button', { name: importLabel }).waitFor();
      await page.evaluate(() => window.__wire.hold('import_adif', 8000));
      await dialog.getByRole('button', { name: importLabel }).click();
      await page.waitForFunction(() => document.querySelector('.import-progress progress')?.value === 1);
      await both(`import-progress-${language}`);
      await dialog.locator('.modal-actions button.primary').click({ timeout: 30_000 });

      await page.locator('.toolbar-end .drop-menu > button').first().click();
      await page.getByRole('menuitem', { name: cabrillo }).click();
      await page.waitForFunction(() => document.querySelector('pre.cabrillo-preview')?.textContent.includes('QSO:'));
      await both(`cabrillo-${language}`);
      await page.keyboard.press('Escape');
    }
    await page.emulateMedia({ colorScheme: 'light' });
  });

  // The back end's own answers for files it refuses or mends, as the dialog
  // shows them (the dialog's cases elsewhere answer from stubs); each only
  // dry-runs, so the log stays as the tests above left it.
  test('files that cannot be imported, and what the reading mended, as the dialog tells them', async () => {
    const states = importStateFiles(files);
    const mended = [
      'Spaces removed around callsigns: 1 (record 2 OPERATOR)',
      'Fields left out for names outside ADIF: 2 (record 2 APP_SDR.SNR, record 3 APP_SDR.SNR)',
    ];
    for (const language of shots ? ['en', 'pl'] : ['en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await open();
      for (const [name, path, texts] of states) {
        await chooseNext(host, path);
        await page.locator('.toolbar-end > button').first().click();
        const dialog = page.locator('dialog.import-dialog');
        await dialog
          .getByText(texts[language === 'en' ? 0 : 1])
          .first()
          .waitFor();
        await dialog.locator('.modal-actions button:not([disabled])').first().waitFor();
        if (language === 'en') {
          const encodings = dialog.getByRole('combobox', { name: 'File encoding' });
          assert.equal(await encodings.count(), name === 'encoding-failed' ? 1 : 0, `${name}: the encoding choice`);
          // What could not be read offers no import at all, not "nothing new".
          const read = ['empty', 'mended'].includes(name);
          assert.equal(await dialog.locator('.modal-actions button.primary').count(), read ? 1 : 0, `${name}: the import button`);
          if (name === 'mended') for (const line of mended) await dialog.getByText(line, { exact: true }).waitFor();
          if (name === 'file-error')
            // The reader's own words are written out: its field and place, not its English sentence.
            assert.match(await dialog.getByRole('alert').innerText(), /\nField OPERATOR, declared length 9 — record 2, line 4, column \d+\.$/);
        }
        for (const scheme of shots ? ['light', 'dark'] : []) {
          await page.emulateMedia({ colorScheme: scheme });
          await transitionsEnded(page);
          await page.screenshot({ path: join(shots, `import-${name}-${language}-${scheme}.png`) });
        }
        await page.emulateMedia({ colorScheme: 'light' });
        await page.keyboard.press('Escape');
        await dialog.waitFor({ state: 'detached' });
      }
    }
  });
});

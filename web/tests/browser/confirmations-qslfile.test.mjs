// QSL files between two operators in Chromium against two real back ends,
// each with its own data folder: SP5ME saves a file of chosen contacts,
// DL1AB previews it in his own log, recognises the sender, accepts and
// saves the reply, which SP5ME then accepts; and the folder save, one file
// per station. Screenshots go to KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { CONTACTS, contact } from './confirmations-fixtures.mjs';
import { closeDialog, openLogPage, selectRows } from './confirmations-host.mjs';
import { chooseNext, shownDialogs } from './dialogs.mjs';
import { createFirstLog, logbookRequest, openPage, showScreen, startHost, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

// SP5ME's log holds the suite's contacts and a second one with DL1AB, which
// DL1AB's log lacks; DL1AB's log holds the first one and one with a third
// station.
const SP5ME_CONTACTS = [...CONTACTS, contact('SP5ME', 'DL1AB', '2026-03-08T07:00:00Z', '40m', 'CW')];
const DL1AB_CONTACTS = [
  contact('DL1AB', 'SP5ME', '2026-03-01T10:20:30Z', '20m', 'CW', 'DL1AB'),
  contact('DL1AB', 'HB9ZZ', '2026-03-02T09:00:00Z', '20m', 'SSB', 'DL1AB'),
];

const problems = [];
const pages = [];
let sp5me;
let dl1ab;
let files;

// A host with its own data folder and its first log holding `contacts`.
async function openOperator(contacts) {
  const host = await startHost();
  const logbook = await createFirstLog(host, problems);
  const setup = await openPage(host, problems);
  for (const qso of contacts) {
    const r = await logbookRequest(setup, logbook, { command: 'save', qso, expected_heads: [], restore: false });
    assert.equal(r.error, undefined, `save ${qso.call}`);
  }
  await setup.close();
  return { host, logbook };
}

before(async () => {
  files = mkdtempSync(join(tmpdir(), 'korvale-qsl-files-'));
  sp5me = await openOperator(SP5ME_CONTACTS);
  dl1ab = await openOperator(DL1AB_CONTACTS);
});

after(async () => {
  await sp5me?.host.stop();
  await dl1ab?.host.stop();
  if (files) rmSync(files, { recursive: true, force: true });
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  while (pages.length) await pages.pop().close();
});

async function logPage(operator) {
  const page = await openLogPage(operator.host, problems);
  pages.push(page);
  return page;
}

const dialog = (page) => page.locator('dialog.confirmation-modal');
const received = (page) => dialog(page).getByRole('region', { name: 'Received file' });

// Opens the dialog on the ticked rows (none: from the toolbar) at the QSL file tab.
async function openFileTab(page) {
  await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
  await dialog(page).getByRole('tab', { name: 'QSL file' }).click();
}

async function loadFile(page, path) {
  await dialog(page).getByLabel('QSL file from the other station').setInputFiles(path);
  await received(page)
    .getByText(/^Sender:/)
    .waitFor();
}

// Ticks every row of the log that holds `call`.
async function tickEvery(page, call) {
  const rows = page.locator('tbody tr', { hasText: call });
  for (let i = 0; i < (await rows.count()); i++) await rows.nth(i).getByRole('checkbox').check();
}

// The log row's marks, by their accessible name.
const marks = (page, call, start) => page.getByRole('button', { name: new RegExp(`^Confirmations of QSO ${call} ${start}: `) });

describe('QSL files between two logs', () => {
  test('a file of chosen contacts, accepted by the other station, and its reply accepted back', async () => {
    // SP5ME saves the file of his two DL1AB contacts.
    const page = await logPage(sp5me);
    await tickEvery(page, 'DL1AB');
    await openFileTab(page);
    const send = dialog(page).getByRole('region', { name: 'Send a file to the other station' });
    await send.getByText('Both sides exchange korvale files. Once the reply is loaded, matching QSOs are confirmed.').waitFor();
    await axeInBothThemes(page, 'the QSL file tab');
    const outgoing = join(files, 'to-dl1ab.qsl');
    await chooseNext(sp5me.host, outgoing);
    await send.getByRole('button', { name: 'Save QSL file…' }).click();
    await dialog(page).getByText(`Saved ${outgoing}. Pass the file to the other station.`).waitFor();
    const shown = (await shownDialogs(sp5me.host)).at(-1);
    assert.equal(shown.action, 'save_file');
    assert.deepEqual(shown.filters, [{ name: 'korvale confirmations', extensions: ['qsl'] }]);
    assert.match(shown.proposed_name, /\.qsl$/);
    assert.ok(existsSync(outgoing));
    await closeDialog(page);

    // DL1AB reads it: one entry pairs with his contact, one finds none, and
    // nothing is accepted until he recognises the sender.
    const other = await logPage(dl1ab);
    await openFileTab(other);
    await dialog(other).getByText('To save a QSL file for a station, tick its contacts in the Log and click Confirmations.').waitFor();
    await loadFile(other, outgoing);
    assert.equal(
      await received(other)
        .getByText(/^Sender:/)
        .innerText(),
      'Sender: SP5ME · new signature',
    );
    await received(other).getByText('SP5ME ↔ DL1AB · 2026-03-01 10:20:30 UTC · 20m CW').waitFor();
    await received(other).getByText('No matching QSO in your log. Check the callsign, time, band and mode.').waitFor();
    const choice = received(other).getByRole('combobox', { name: 'Your entry' });
    assert.equal(await choice.count(), 1);
    assert.equal(await choice.locator('option:checked').innerText(), 'SP5ME · 2026-03-01 10:20:30 UTC · 20m CW');
    const accept = received(other).getByRole('button', { name: 'Accept confirmations (1)' });
    assert.equal(await accept.isDisabled(), true);
    await axeInBothThemes(other, 'a received QSL file');
    await received(other)
      .getByRole('checkbox', { name: /^I recognise the sender of this file/ })
      .check();
    await accept.click();
    await dialog(other).getByText('QSOs confirmed: 1. If you have not sent your own file yet, save a reply.').waitFor();
    const reply = join(files, 'to-sp5me.qsl');
    await chooseNext(dl1ab.host, reply);
    await dialog(other).getByRole('button', { name: 'Save reply file…' }).click();
    await dialog(other).getByText(`Saved ${reply}. Pass the file to the other station.`).waitFor();
    await closeDialog(other);

    // The same sender's next file carries a known signature.
    await loadAgain(page, outgoing.replace('.qsl', '-2.qsl'), other);

    // SP5ME accepts the reply: his first DL1AB contact is confirmed by file.
    await openFileTab(page);
    await loadFile(page, reply);
    assert.equal(
      await received(page)
        .getByText(/^Sender:/)
        .innerText(),
      'Sender: DL1AB · new signature',
    );
    await received(page)
      .getByRole('checkbox', { name: /^I recognise the sender of this file/ })
      .check();
    await received(page).getByRole('button', { name: 'Accept confirmations (1)' }).click();
    await dialog(page)
      .getByText(/^QSOs confirmed: 1\./)
      .waitFor();
    await closeDialog(page);
  });

  test('the marks of both logs show the confirmation by file', async () => {
    const other = await logPage(dl1ab);
    await marks(other, 'SP5ME', '2026-03-01T10:20:30Z')
      .and(other.getByRole('button', { name: /: File$/ }))
      .waitFor();
    assert.match(await marks(other, 'HB9ZZ', '2026-03-02T09:00:00Z').getAttribute('aria-label'), /: none$/);
    const page = await logPage(sp5me);
    await marks(page, 'DL1AB', '2026-03-01T10:20:30Z')
      .and(page.getByRole('button', { name: /: File$/ }))
      .waitFor();
    assert.match(await marks(page, 'DL1AB', '2026-03-08T07:00:00Z').getAttribute('aria-label'), /: none$/);
    // The correction panel names the channel.
    await page.evaluate(() => localStorage.removeItem('korvale.sections.v1'));
    await page.locator('tbody tr', { hasText: '2026-03-01' }).locator('button.call').click();
    const panel = page.getByRole('region', { name: /^QSO details / });
    await panel.getByRole('form').getByText('More fields').click();
    const row = panel.locator('li', { hasText: 'korvale learns it from a QSL file' });
    assert.match(await row.innerText(), /QSL file[\s\S]*confirmed/);
  });

  test('a file per station into a chosen folder', async () => {
    const page = await logPage(sp5me);
    await selectRows(page, 'OK1XY', 'G4AAA');
    await openFileTab(page);
    const folder = join(files, 'outbox');
    mkdirSync(folder);
    await chooseNext(sp5me.host, folder);
    await dialog(page).getByRole('button', { name: 'Save QSL files… (2 stations)' }).click();
    await dialog(page).getByText('Saved 2 files. Pass each file on to its station.').waitFor();
    assert.equal((await shownDialogs(sp5me.host)).at(-1).action, 'open_folder');
    const written = readdirSync(folder).sort();
    assert.equal(written.length, 2);
    assert.ok(written.every((name) => name.endsWith('.qsl')));
    assert.ok(written.every((name) => readFileSync(join(folder, name), 'utf8').length > 0));
    await closeDialog(page);
  });

  test('screenshots', { skip: !shots }, async () => {
    const page = await logPage(sp5me);
    const other = await logPage(dl1ab);
    const outgoing = join(files, 'shots.qsl');
    await saveForDl1ab(page, outgoing);
    for (const language of ['pl', 'en']) {
      for (const [who, p] of [
        ['send', page],
        ['receive', other],
      ]) {
        await p.evaluate((l) => localStorage.setItem('korvale.language', l), language);
        await showScreen(p, 'dziennik');
        await p.locator('tbody tr').first().waitFor();
        if (who === 'send') await selectRows(p, 'OK1XY', 'G4AAA');
        await p.locator('.log-toolbar .confirmations-button').click();
        await dialog(p).getByRole('tab').last().click();
        if (who === 'receive') {
          await dialog(p).locator('input[type=file]').setInputFiles(outgoing);
          await dialog(p).locator('.qsl-preview').waitFor();
          await dialog(p).locator('.qsl-identity summary').click();
        }
        for (const scheme of ['light', 'dark']) {
          await p.emulateMedia({ colorScheme: scheme });
          await transitionsEnded(p);
          await p.screenshot({ path: join(shots, `confirmations-qslfile-${who}-${language}-${scheme}.png`) });
        }
        await p.emulateMedia({ colorScheme: 'light' });
        await closeDialog(p);
      }
    }
    // SP5ME's log with the file's mark on the contact DL1AB confirmed.
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'dziennik');
      await page.locator('tbody tr', { hasText: '2026-03-01' }).locator('button.marks .mark.confirmed', { hasText: 'P' }).waitFor();
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `log-qslfile-marks-${language}-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
    }
  });
});

// SP5ME saves his DL1AB contacts into the file `path`.
async function saveForDl1ab(page, path) {
  await tickEvery(page, 'DL1AB');
  await openFileTab(page);
  await chooseNext(sp5me.host, path);
  await dialog(page).getByRole('button', { name: 'Save QSL file…' }).click();
  await dialog(page)
    .getByText(/^Saved /)
    .waitFor();
  await closeDialog(page);
}

// SP5ME saves another file of the same contacts; DL1AB's preview knows the
// signature now and asks for no tick.
async function loadAgain(page, path, other) {
  await saveForDl1ab(page, path);
  await openFileTab(other);
  await loadFile(other, path);
  assert.equal(
    await received(other)
      .getByText(/^Sender:/)
      .innerText(),
    'Sender: SP5ME · known signature',
  );
  assert.equal(await received(other).getByRole('checkbox').count(), 0);
  await closeDialog(other);
}

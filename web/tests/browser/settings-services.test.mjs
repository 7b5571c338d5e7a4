// The confirmation services' sections of the settings screen in Chromium
// against the real back end: a QRZ logbook key checked by a fake QRZ on
// 127.0.0.1, eQSL and LoTW accounts, and the TQSL program found on PATH and
// chosen in the file dialog. Keys and passwords reach neither the page nor
// the host's log. Screenshots go to KORVALE_SCREENSHOTS when it names a
// folder.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { EQSL_PASSWORD, LOTW_PASSWORD, QRZ_KEY, TQSL_LOCATIONS } from './confirmations-fixtures.mjs';
import { startConfirmationsHost } from './confirmations-host.mjs';
import { chooseNext } from './dialogs.mjs';
import { openPage, showScreen, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let setup;
let page;
const problems = [];

before(async () => {
  setup = await startConfirmationsHost({ qrzKeys: [], tqslLocations: TQSL_LOCATIONS, problems });
  const p = await openPage(setup.host, problems);
  const { value: snapshot } = await setup.request(p, { command: 'snapshot' });
  const operating = { ...snapshot.operating, station_callsign: 'SP5ME' };
  assert.equal((await setup.request(p, { command: 'set_operating', operating })).error, undefined);
  await p.close();
});

after(async () => {
  await setup?.stop();
});

beforeEach(async () => {
  problems.length = 0;
  page = await openPage(setup.host, problems);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await showScreen(page, 'settings');
  await page.locator('.settings-index').waitFor();
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

const section = (id) => page.locator(`#${id}`);
const noSecretsShown = async (...secrets) => {
  const html = await page.content();
  for (const secret of secrets) {
    assert.equal(html.includes(secret), false, 'a secret in the page');
    assert.equal(setup.host.diagnostics().includes(secret), false, "a secret in the host's log");
  }
};

describe('the confirmation services in the settings', () => {
  test('the group follows the directories, and the index links to its sections', async () => {
    const index = page.getByRole('navigation', { name: 'Settings index' });
    assert.deepEqual((await page.locator('.settings-group-title').allInnerTexts()).slice(0, 2), ['Callsign directories', 'Confirmations']);
    for (const name of ['QRZ.com', 'eQSL', 'LoTW']) await index.getByRole('link', { name, exact: true }).waitFor();
    await section('settings-lotw').getByText(`korvale sends contacts to LoTW with TQSL: ${setup.tqsl.program}`).waitFor();
    await axeInBothThemes(page, 'the confirmation services');
  });

  test('connects a QRZ logbook with the station callsign and a key QRZ accepts', async () => {
    const qrz = section('settings-qrz-logbook');
    await qrz.getByRole('button', { name: 'Connect' }).click();
    const call = qrz.getByRole('textbox', { name: 'QRZ logbook callsign' });
    assert.equal(await call.inputValue(), 'SP5ME');
    await qrz.getByLabel('Logbook API key').fill(QRZ_KEY);
    await qrz.getByRole('button', { name: 'Connect to QRZ.com' }).click();
    await qrz.getByText('QRZ logbook SP5ME connected.').waitFor();
    await qrz.getByRole('list', { name: 'Connected QRZ logbooks' }).getByText('Connected').waitFor();
    await noSecretsShown(QRZ_KEY);
    // A new key for another callsign starts empty: SP5ME has its key.
    await qrz.getByRole('button', { name: /Add account/ }).click();
    assert.equal(await call.inputValue(), '');
    await qrz.getByRole('button', { name: 'Cancel' }).click();
  });

  test('keeps an eQSL account with its QTH nickname, changes and disconnects it', async () => {
    const eqsl = section('settings-eqsl');
    await eqsl.getByRole('button', { name: 'Connect' }).click();
    await eqsl.getByLabel('Password').fill(EQSL_PASSWORD);
    await eqsl.getByRole('textbox', { name: 'QTH nickname (optional)' }).fill('Home');
    await eqsl.getByRole('button', { name: 'Add eQSL account' }).click();
    await eqsl.getByText('eQSL account SP5ME saved. The first upload or download checks the password.').waitFor();
    const list = eqsl.getByRole('list', { name: 'eQSL accounts' });
    await list.getByText('QTH: Home').waitFor();
    await list.getByRole('button', { name: 'Change' }).click();
    assert.equal(await eqsl.getByRole('textbox', { name: 'QTH nickname (optional)' }).inputValue(), 'Home');
    assert.equal(await eqsl.getByRole('textbox', { name: 'eQSL user' }).isDisabled(), true);
    await list.getByRole('button', { name: 'Disconnect SP5ME' }).click();
    await list.getByText('Not connected').waitFor();
    assert.equal(await eqsl.getByRole('form').count(), 0);
    await noSecretsShown(EQSL_PASSWORD);
  });

  test('adds a LoTW account and chooses the TQSL program in the file dialog', async () => {
    const lotw = section('settings-lotw');
    await lotw.getByRole('button', { name: 'Connect' }).click();
    await lotw.getByLabel('Password').fill(LOTW_PASSWORD);
    await lotw.getByRole('button', { name: 'Add a LoTW account' }).click();
    await lotw.getByText('LoTW account SP5ME saved. The first download checks the password.').waitFor();
    await lotw.getByRole('list', { name: 'LoTW accounts' }).getByText('Saved').waitFor();
    await noSecretsShown(LOTW_PASSWORD);

    const path = lotw.getByRole('textbox', { name: 'TQSL program (empty — look for it)' });
    assert.equal(await lotw.getByRole('button', { name: 'Save', exact: true }).isDisabled(), true);
    await chooseNext(setup.host, setup.tqsl.program);
    await lotw.getByRole('button', { name: 'Choose…' }).click();
    await lotw.getByText(`TQSL: ${setup.tqsl.program}`, { exact: true }).waitFor();
    assert.equal(await path.inputValue(), setup.tqsl.program);
    assert.equal(await lotw.getByRole('button', { name: 'Save', exact: true }).isDisabled(), true);
  });

  test('screenshots', { skip: !shots }, async () => {
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'settings');
      await page.locator('#settings-lotw .tqsl-form').waitFor();
      await page.locator('#settings-eqsl .account-list button').first().click();
      for (const id of ['settings-qrz-logbook', 'settings-eqsl', 'settings-lotw']) {
        const s = section(id);
        await s.scrollIntoViewIfNeeded();
        for (const scheme of ['light', 'dark']) {
          await page.emulateMedia({ colorScheme: scheme });
          await transitionsEnded(page);
          await s.screenshot({ path: join(shots, `${id}-${language}-${scheme}.png`) });
        }
      }
      await page.emulateMedia({ colorScheme: 'light' });
    }
  });
});

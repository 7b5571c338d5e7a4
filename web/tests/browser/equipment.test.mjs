// The profile's equipment in Chromium against the back end through the
// loopback host: two radios with their antennas made in the profile dialog
// and saved, then offered by the belt, whose antenna follows the band.
// Screenshots of the belt and the editor go to KORVALE_SCREENSHOTS when it
// names a folder.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { eventually, startHost } from './host.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let host;
let page;
const problems = [];

before(async () => {
  host = await startHost();
  page = await host.context.newPage();
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(host.url);
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('korvale.language', 'en');
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await open();
});

after(async () => {
  await host?.stop();
});

async function open() {
  await page.reload();
  await page.locator('.app-shell').waitFor();
}

const request = (r) => page.evaluate((req) => window.__KORVALE_HOST__.invoke('desktop_request', { logbook: 'main', request: req }), r);
const byLabel = (role, name) => page.getByRole(role, { name, exact: true });
const value = (role, name) => byLabel(role, name).inputValue();
const optionTexts = (name) => byLabel('combobox', name).locator('option').allTextContents();
const operating = async () => (await request({ command: 'snapshot' })).operating;

async function axe(where) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() =>
    window.axe
      .run(document, { resultTypes: ['violations'] })
      .then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)),
  );
  assert.deepEqual(result, [], `axe on ${where}`);
}

// One antenna of the open radio: its name and, when given, its bands.
async function addAntenna(dialog, radio, number, name, bands) {
  await dialog.getByRole('button', { name: '+ Add antenna' }).click();
  await dialog.getByRole('combobox', { name: `Antenna ${number} of transceiver ${radio}` }).fill(name);
  if (!bands.length) return;
  await dialog.getByRole('button', { name: `Bands of antenna ${name}` }).click();
  const picker = dialog.getByRole('group', { name: `Bands of antenna ${name}` });
  for (const band of bands) await picker.getByRole('button', { name: band, exact: true }).click();
}

// The editor as the operator sees it with a radio open and a band picker.
async function openEditor() {
  await page.getByRole('button', { name: /^(Work profile|Profil pracy):/ }).click();
  await page.locator('.profile-edit').first().click();
  const dialog = page.locator('dialog[open]');
  await dialog.locator('.profile-equipment').waitFor();
  await dialog.locator('.equipment-row button[aria-expanded]').first().click();
  await dialog.locator('.equipment-antenna button[aria-expanded]').first().click();
  return dialog;
}

async function shoot() {
  if (!shots) return;
  // tall enough for the editor with a radio open
  await page.setViewportSize({ width: 1400, height: 1000 });
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await open();
    await page.locator('.work-screen').waitFor();
    await page.waitForTimeout(400);
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.locator('.station-belt').screenshot({ path: join(shots, `belt-${language}-${scheme}.png`) });
    }
    const dialog = await openEditor();
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await dialog.locator('.profile-equipment').screenshot({ path: join(shots, `editor-${language}-${scheme}.png`) });
    }
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  }
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await page.emulateMedia({ colorScheme: 'light' });
  await open();
}

test('two radios with antennas by band, made in the profile dialog, are offered by the belt; the antenna follows the band', async () => {
  await page.getByRole('textbox', { name: /This computer's name/ }).fill('Shack');
  await page.getByRole('button', { name: 'Create log' }).click();
  await page.locator('.work-screen').waitFor();

  await page.getByRole('button', { name: /^Work profile:/ }).click();
  await page.getByRole('menuitem', { name: 'Add profile' }).click();
  const dialog = page.getByRole('dialog', { name: 'Prepare a setup' });
  await dialog.getByRole('textbox', { name: 'Profile name' }).fill('Home');
  await dialog.getByRole('textbox', { name: 'My callsign' }).fill('sp5abc');

  await dialog.getByRole('button', { name: '+ Add transceiver' }).click();
  await dialog.getByRole('textbox', { name: 'Transceiver 1', exact: true }).fill('IC-7610');
  await dialog.getByRole('textbox', { name: 'Power of transceiver 1' }).fill('100');
  await addAntenna(dialog, 1, 1, 'Yagi', ['20m', '15m']);
  await addAntenna(dialog, 1, 2, 'Dipole', ['40m', '80m']);
  await dialog.getByRole('button', { name: '+ Add transceiver' }).click();
  await dialog.getByRole('textbox', { name: 'Transceiver 2', exact: true }).fill('FT-817');
  await dialog.getByRole('textbox', { name: 'Power of transceiver 2' }).fill('5');
  await addAntenna(dialog, 2, 1, 'Whip', []);
  await axe('the equipment editor');
  await dialog.getByRole('button', { name: /Save profile/ }).click();
  await dialog.waitFor({ state: 'detached' });

  const saved = (await request({ command: 'snapshot' })).presets[0].operating;
  assert.deepEqual(saved.equipment, [
    {
      name: 'IC-7610',
      power: '100',
      antennas: [
        { name: 'Yagi', bands: ['20m', '15m'] },
        { name: 'Dipole', bands: ['40m', '80m'] },
      ],
    },
    { name: 'FT-817', power: '5', antennas: [{ name: 'Whip', bands: [] }] },
  ]);

  // the belt offers the radios, the first one in use with its power
  await page.getByRole('button', { name: 'Work profile: Home' }).waitFor();
  await page.waitForFunction(() => document.querySelector('[aria-label="Choose transceiver"]')?.options.length === 2);
  assert.deepEqual(await optionTexts('Choose transceiver'), ['IC-7610', 'FT-817']);
  assert.equal(await value('textbox', 'Transceiver'), 'IC-7610');
  assert.equal(await value('textbox', 'Power'), '100');

  // the antenna follows the band, and the settings follow the belt
  await byLabel('combobox', 'Band').selectOption('20m');
  assert.equal(await value('textbox', 'Antenna'), 'Yagi');
  assert.deepEqual(await optionTexts('Choose an antenna'), ['Auto · Yagi', 'Yagi']);
  await byLabel('combobox', 'Band').selectOption('40m');
  assert.equal(await value('textbox', 'Antenna'), 'Dipole');
  // The belt sends its settings a moment after the last change.
  await eventually(async () => assert.equal((await operating()).my_antenna, 'Dipole'));
  assert.equal((await operating()).band, '40m');

  // another radio brings its power and its antenna for every band
  await byLabel('combobox', 'Choose transceiver').selectOption('FT-817');
  assert.equal(await value('textbox', 'Power'), '5');
  assert.equal(await value('textbox', 'Antenna'), 'Whip');
  await eventually(async () => assert.equal((await operating()).my_rig, 'FT-817'));
  assert.deepEqual(
    (({ my_rig, tx_pwr, my_antenna, antenna_manual }) => ({ my_rig, tx_pwr, my_antenna, antenna_manual: !!antenna_manual }))(await operating()),
    { my_rig: 'FT-817', tx_pwr: '5', my_antenna: 'Whip', antenna_manual: false },
  );

  // a hand-picked antenna is marked, and holds only on its own bands
  await byLabel('combobox', 'Choose transceiver').selectOption('IC-7610');
  await byLabel('combobox', 'Band').selectOption('20m');
  await byLabel('combobox', 'Choose an antenna').selectOption('Yagi');
  await page.locator('.belt-antenna .caption').getByText('Antenna · by hand').waitFor();
  await eventually(async () => assert.equal((await operating()).antenna_manual, true));
  await byLabel('combobox', 'Band').selectOption('40m');
  assert.equal(await value('textbox', 'Antenna'), 'Dipole');
  assert.equal(await page.locator('.belt-antenna .caption').textContent(), 'Antenna');
  await axe('the belt with equipment');

  // the copy panel leaves out the profile being edited
  const editor = await openEditor();
  await editor.getByRole('button', { name: 'Copy configuration' }).click();
  await editor.getByText('No other profiles on this computer.').waitFor();
  assert.equal(await editor.getByRole('button', { name: 'Use in profile' }).isDisabled(), true);
  await page.keyboard.press('Escape');
  await editor.waitFor({ state: 'detached' });
  await shoot();
  assert.deepEqual(problems, []);
});

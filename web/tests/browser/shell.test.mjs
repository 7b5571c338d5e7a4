// The application shell in Chromium against the back end through the
// loopback host. Kinds the back end does not serve yet are answered by the
// stand-in (stand-in.mjs); each test that needs one says which.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { startHost } from './host.mjs';
import { installStandIn } from './stand-in.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
// Set to a folder to keep a screenshot of every screen in both themes and languages.
const shots = process.env.KORVALE_SCREENSHOTS;

let host;
let page;
const problems = [];

before(async () => {
  host = await startHost();
  await host.context.addInitScript(installStandIn);
  await host.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
});

after(async () => {
  await host?.stop();
});

beforeEach(async () => {
  page = await host.context.newPage();
  problems.length = 0;
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(host.url);
  await page.evaluate(() => {
    localStorage.clear();
    sessionStorage.clear();
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await open();
});

afterEach(async () => {
  await page?.evaluate(() => {
    window.__standIn.stopped = true;
    localStorage.clear();
  });
  await page?.close();
});

async function open() {
  await page.reload();
  await page.locator('.app-shell').waitFor();
}

const standInUsed = () => page.evaluate(() => [...window.__standIn.used].sort());
const sentKinds = () => page.evaluate(() => [...window.__standIn.calls]);

async function axe(where) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() =>
    window.axe.run(document, { resultTypes: ['violations'] }).then((r) =>
      r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`),
    ),
  );
  assert.deepEqual(result, [], `axe on ${where}`);
}

// An open dialog or menu does not survive the reload a language change
// needs: those are taken in the current language only.
async function shoot(name, { reload = true } = {}) {
  if (!shots) return;
  if (!reload) {
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.screenshot({ path: join(shots, `${name}-en-${scheme}.png`) });
    }
    await page.emulateMedia({ colorScheme: 'light' });
    return;
  }
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await page.evaluate((s) => sessionStorage.setItem('korvale.language.reopen', s), await page.getAttribute('.app-shell', 'data-screen'));
    await open();
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.screenshot({ path: join(shots, `${name}-${language}-${scheme}.png`) });
    }
  }
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await page.emulateMedia({ colorScheme: 'light' });
  await open();
}

async function setUpLogbook() {
  await page.getByRole('textbox', { name: /This computer's name/ }).fill('Shack');
  await page.getByRole('button', { name: 'Create log' }).click();
  await page.getByRole('button', { name: 'Log: Personal' }).waitFor();
}

const SCREENS = [
  ['praca', 'Operating', 'Control+1'],
  ['dziennik', 'Log', 'Control+2'],
  ['programs', 'Programs', 'Control+3'],
  ['spoty', 'Spots', 'Control+4'],
  ['devices', 'Devices', null],
  ['conflicts', 'Decisions', null],
  ['settings', 'Settings', 'Control+Comma'],
];

describe('first start', () => {
  test('a fresh folder opens on Welcome; init leads to the work screen', async () => {
    await page.getByRole('heading', { name: 'Welcome to korvale' }).waitFor();
    assert.equal(await page.getByRole('radio', { name: /I am starting a log/ }).isChecked(), true);
    await axe('welcome');
    await shoot('welcome');
    await setUpLogbook();
    assert.equal(await page.getAttribute('.app-shell', 'data-screen'), 'praca');
    assert.equal(await page.getByRole('heading', { name: 'Welcome to korvale' }).count(), 0);
    assert.deepEqual(problems, []);
    const used = await standInUsed();
    test.diagnostic?.(`stand-in answered: ${used.join(', ')}`);
  });

  test('joining shows the way to pairing on the other screens', async () => {
    await page.getByRole('radio', { name: /I am adding this computer/ }).check();
    await page.getByRole('button', { name: 'Get ready to pair' }).click();
    await page.locator('.app-shell[data-screen="devices"]').waitFor();
    await page.getByRole('button', { name: 'Operating' }).click();
    await page.getByRole('button', { name: 'Go to pairing' }).click();
    await page.locator('.app-shell[data-screen="devices"]').waitFor();
  });
});

describe('with a logbook', () => {
  beforeEach(async () => {
    await page.getByRole('heading', { name: 'Welcome to korvale' }).waitFor();
    await setUpLogbook();
  });

  test('every screen is reachable from the navigation and the shortcuts, and passes axe', async () => {
    for (const [id, title] of SCREENS) {
      await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: title, exact: true }).click();
      await page.locator(`.app-shell[data-screen="${id}"]`).waitFor();
      assert.equal(
        await page.getByRole('navigation').getByRole('button', { name: title, exact: true }).getAttribute('aria-current'),
        'page',
      );
      await axe(id);
      await shoot(id);
    }
    for (const [id, , keys] of SCREENS.toReversed()) {
      if (!keys) continue;
      await page.keyboard.press(keys);
      await page.locator(`.app-shell[data-screen="${id}"]`).waitFor();
    }
    await page.keyboard.press('Control+Shift+Digit2');
    assert.equal(await page.getAttribute('.app-shell', 'data-screen'), 'praca');
    assert.deepEqual(problems, []);
  });

  test('the palette filters, runs the highlighted command and opens the about dialog', async () => {
    await page.keyboard.press('Control+k');
    const palette = page.getByRole('dialog', { name: 'Commands' });
    await palette.waitFor();
    await axe('palette');
    await shoot('palette', { reload: false });
    const input = palette.getByRole('combobox');
    await input.fill('go de');
    assert.deepEqual(await palette.getByRole('option').allTextContents(), ['DevicesGo to', 'DecisionsGo to']);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.locator('.app-shell[data-screen="conflicts"]').waitFor();
    assert.equal(await palette.count(), 0);

    await page.keyboard.press('Control+k');
    await input.fill('nothing of that kind');
    await palette.getByText('Nothing like that.').waitFor();
    await input.fill('about');
    await page.keyboard.press('Enter');
    const about = page.getByRole('dialog', { name: 'About korvale' });
    await about.getByText('Version 0.48.1').waitFor();
    await axe('about');
    await shoot('about', { reload: false });
    await page.keyboard.press('Escape');
    assert.equal(await about.count(), 0);
  });

  test('the status bar shows the clock, the sync state and its panel', async () => {
    const bar = page.getByRole('contentinfo', { name: 'Status bar' });
    const clock = await bar.locator('.status-clock').textContent();
    assert.match(clock, /^\d\d:\d\d:\d\d UTC$/);
    const chip = bar.getByRole('button', { name: 'Sync: Saved on this computer' });
    await chip.click();
    const panel = page.getByRole('dialog', { name: 'Sync' });
    await panel.waitFor();
    assert.equal(await panel.getByRole('button', { name: 'Synchronise now' }).isDisabled(), true);
    await axe('sync panel');
    await page.mouse.click(600, 300);
    assert.equal(await panel.count(), 0);
  });

  test('two change events in quick succession give one snapshot refresh', async () => {
    const snapshots = async () => (await sentKinds()).filter((k) => k === 'snapshot').length;
    await page.waitForTimeout(300);
    const before = await snapshots();
    host.emit('korvale-changed', null);
    host.emit('korvale-changed', null);
    await page.waitForTimeout(600);
    assert.equal((await snapshots()) - before, 1);
  });

  test('the runner refuses a second operation with its text', async () => {
    await page.evaluate(() => (window.__standIn.delays.network = 400));
    await page.getByRole('button', { name: /^Sync: / }).click();
    await page.getByRole('switch', { name: /Local network/ }).click();
    await page.getByRole('switch', { name: /Internet/ }).click();
    await page.getByRole('alert').filter({ hasText: 'The operation is already in progress.' }).waitFor();
  });

  test('the logbook menu renames, shows the removal plan and switches with a reload', async () => {
    await page.evaluate(() =>
      window.__standIn.addOther({ id: '7d9f2a52-3c1e-4b8e-9f6a-2d4c8b1e0a11', name: 'Club', contacts: 3, devices: 0, holds_key: true }),
    );
    const tile = page.getByRole('button', { name: 'Log: Personal' });
    await tile.click();
    const menu = page.getByRole('dialog', { name: 'Logs on this computer' });
    await menu.getByText('Club').waitFor();
    await axe('logbook menu');
    await shoot('logbook-menu', { reload: false });
    await menu.getByRole('button', { name: 'Rename' }).click();
    await menu.getByRole('textbox', { name: 'Log name' }).fill('  Shack log ');
    await menu.getByRole('button', { name: 'Save' }).click();
    await page.getByRole('button', { name: 'Log: Shack log' }).waitFor();

    await page.getByRole('button', { name: 'Log: Shack log' }).click();
    await menu.getByRole('button', { name: 'Remove log Club…' }).click();
    await menu.getByText('3 QSOs, the keys and the settings of this log will be gone from this computer.').waitFor();
    await menu.getByText(/This is the only device of this log/).waitFor();
    await axe('removal plan');
    await shoot('removal-plan', { reload: false });
    await menu.getByRole('button', { name: 'Cancel' }).click();

    await menu.getByRole('button', { name: /^Club/ }).click();
    await page.getByRole('button', { name: 'Log: Club' }).waitFor();
    assert.equal(await page.getAttribute('.app-shell', 'data-screen'), 'praca');
  });

  test('a corrupt stored pending contact is shown, copied and discarded only after confirming', async () => {
    const raw = '{"id":"0b8f","entry":{"call":"SP5ABC"';
    await page.evaluate((r) => {
      localStorage.setItem('korvale.desktop.pending.c4e2f9a1-7b3d-4e5f-a6c8-9d0b1e2f3a45.b3c1d8e2-5f4a-4c6b-8d2e-1a9f7c3b5e60', r);
    }, raw);
    await open();
    const panel = page.getByRole('alert').filter({ hasText: 'This screen could not be shown' });
    await panel.getByText('Invalid pending QSO').waitFor();
    assert.equal(await panel.getByRole('textbox', { name: 'Text of the stored entry' }).inputValue(), raw);
    await axe('stored record');
    await shoot('stored-record');
    await panel.getByRole('button', { name: 'Copy the text' }).click();
    await panel.getByText('Copied.').waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), raw);
    await panel.getByRole('button', { name: 'Discard the entry…' }).click();
    await panel.getByRole('button', { name: 'Discard for good' }).click();
    await page.locator('.work-screen').waitFor();
    assert.equal(await page.evaluate(() => Object.keys(localStorage).some((k) => k.startsWith('korvale.desktop.pending.'))), false);
  });
});

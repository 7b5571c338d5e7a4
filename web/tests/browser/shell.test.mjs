// The application shell in Chromium against the back end through the
// loopback host. Every test starts its own back end in a fresh data folder;
// the wire (wire.mjs) only watches and holds replies, it answers nothing.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, test } from 'node:test';

import { startHost, steady, transitionsEnded } from './host.mjs';
import { installWire } from './wire.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
// Set to a folder to keep a screenshot of every screen in both themes and languages.
const shots = process.env.KORVALE_SCREENSHOTS;

let host;
let page;
const problems = [];

beforeEach(async () => {
  host = await startHost();
  await host.context.addInitScript(installWire);
  await host.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
  page = await host.context.newPage();
  problems.length = 0;
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.emulateMedia({ colorScheme: 'light' });
  await page.goto(host.url);
  await page.locator('.app-shell').waitFor();
});

afterEach(async () => {
  await host?.stop();
});

async function open() {
  await page.reload();
  await page.locator('.app-shell').waitFor();
}

const sentKinds = () => page.evaluate(() => [...window.__wire.calls]);
const snapshotsAsked = async () => (await sentKinds()).filter((k) => k === 'snapshot').length;

// The back end's own view, asked the way the page asks it.
const backEnd = (command, args = {}) => page.evaluate(([c, a]) => window.__KORVALE_HOST__.invoke(c, a), [command, args]);
async function currentSnapshot() {
  const logbooks = await backEnd('logbooks');
  const logbook = logbooks.find((l) => l.active).id;
  return backEnd('desktop_request', { logbook, request: { command: 'snapshot' } });
}

async function axe(where) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const result = await page.evaluate(() =>
    window.axe
      .run(document, { resultTypes: ['violations'] })
      .then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)),
  );
  assert.deepEqual(result, [], `axe on ${where}`);
}

// axe in both themes: the dark one has its own colours. Each run starts
// straight after the switch, so a colour still fading counts.
async function axeBoth(where) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    await axe(`${where} (${scheme})`);
  }
  await page.emulateMedia({ colorScheme: 'light' });
}

// Each screen in both languages and both themes. An open dialog or menu does
// not survive the reload a language change needs: `reopen` opens it again.
async function shoot(name, { reopen } = {}) {
  if (!shots) return;
  const screen = await page.getAttribute('.app-shell', 'data-screen');
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await page.evaluate((s) => sessionStorage.setItem('korvale.language.reopen', s), screen);
    await open();
    await page.locator('.opening').waitFor({ state: 'detached' });
    await reopen?.(language);
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await transitionsEnded(page);
      await page.screenshot({ path: join(shots, `${name}-${language}-${scheme}.png`) });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await page.evaluate((s) => sessionStorage.setItem('korvale.language.reopen', s), screen);
  await open();
  await reopen?.('en');
}

// A passing state that no reload brings back: in the current language only.
async function shootHere(name) {
  if (!shots) return;
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    await transitionsEnded(page);
    await page.screenshot({ path: join(shots, `${name}-en-${scheme}.png`) });
  }
  await page.emulateMedia({ colorScheme: 'light' });
}

async function setUpLogbook(logbook = 'Personal') {
  if (logbook !== 'Personal') await page.getByRole('textbox', { name: 'Log name' }).fill(logbook);
  await page.getByRole('textbox', { name: /This computer's name/ }).fill('Shack');
  await page.getByRole('button', { name: 'Create log' }).click();
  await page.getByRole('button', { name: `Log: ${logbook}` }).waitFor();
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
  test('a fresh folder opens on Welcome, asks no update check before a log exists; init leads to the work screen', async () => {
    await page.getByRole('heading', { name: 'Welcome to korvale' }).waitFor();
    assert.equal(await page.getByRole('radio', { name: /I am starting a log/ }).isChecked(), true);
    await axeBoth('welcome');
    await shoot('welcome');
    // The welcome drawn from the first snapshot, and two frames for what it set off.
    await page.waitForFunction(() => window.__wire.calls.includes('snapshot'));
    await page.getByRole('heading', { name: 'Welcome to korvale' }).waitFor();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const kinds = await sentKinds();
    assert.equal(kinds.includes('check_update'), false, kinds.join(', '));
    // Nor the work screen's rows, which the back end refuses before a log exists.
    assert.equal(kinds.includes('rows'), false, kinds.join(', '));
    await setUpLogbook();
    await page.waitForFunction(() => window.__wire.calls.includes('check_update'));
    assert.equal(await page.getAttribute('.app-shell', 'data-screen'), 'praca');
    assert.equal(await page.getByRole('heading', { name: 'Welcome to korvale' }).count(), 0);
    await page.locator('.work-screen').waitFor();
    const snapshot = await currentSnapshot();
    assert.equal(snapshot.logbook, 'Personal');
    assert.equal(snapshot.device.name, 'Shack');
    assert.equal(snapshot.listener, false);
    assert.deepEqual(problems, []);
  });

  test('joining shows the way to pairing on the other screens', async () => {
    await page.getByRole('radio', { name: /I am adding this computer/ }).check();
    await page.getByRole('button', { name: 'Get ready to pair' }).click();
    await page.locator('.app-shell[data-screen="devices"]').waitFor();
    await page.getByRole('button', { name: 'Operating' }).click();
    await page.getByRole('button', { name: 'Go to pairing' }).click();
    await page.locator('.app-shell[data-screen="devices"]').waitFor();
    const snapshot = await currentSnapshot();
    assert.equal(snapshot.collection, null);
    assert.equal(snapshot.device.name, 'Linux computer');
    // A computer waiting to join has no log to list either, also after a reload.
    await page.reload();
    await page.locator('.app-shell').waitFor();
    await page.waitForFunction(() => window.__wire.calls.includes('snapshot'));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const kinds = await sentKinds();
    assert.equal(kinds.includes('rows'), false, kinds.join(', '));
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
      assert.equal(await page.getByRole('navigation').getByRole('button', { name: title, exact: true }).getAttribute('aria-current'), 'page');
      await axeBoth(id);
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
    await axeBoth('palette');
    await shoot('palette', {
      reopen: async () => {
        await page.keyboard.press('Control+k');
        await page.locator('.palette').waitFor();
      },
    });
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
    await axeBoth('about');
    await shoot('about', {
      reopen: async (language) => {
        await page.keyboard.press('Control+k');
        await page.locator('.palette input').fill(language === 'pl' ? 'O korvalecie' : 'About korvale');
        await page.keyboard.press('Enter');
        await page.locator('dialog.about').waitFor();
      },
    });
    await page.keyboard.press('Escape');
    assert.equal(await about.count(), 0);
  });

  test('the status bar shows the clock, the chips, the sync state and its panel', async () => {
    const bar = page.getByRole('contentinfo', { name: 'Status bar' });
    const clock = await bar.locator('.status-clock').textContent();
    assert.match(clock, /^\d\d:\d\d:\d\d UTC$/);
    await page.waitForFunction((before) => document.querySelector('.status-clock')?.textContent !== before, clock);
    assert.notEqual(await bar.locator('.status-clock').textContent(), clock);
    const chip = bar.getByRole('button', { name: 'Sync: Saved on this computer' });
    await chip.click();
    const panel = page.getByRole('dialog', { name: 'Sync' });
    await panel.waitFor();
    assert.equal(await panel.getByRole('button', { name: 'Synchronise now' }).isDisabled(), true);
    await axeBoth('sync panel');
    await page.mouse.click(600, 300);
    assert.equal(await panel.count(), 0);
  });

  test('after an update the notes of the new version are shown once, in Polish', async () => {
    await page.evaluate(() => {
      localStorage.setItem('korvale.language', 'pl');
      localStorage.setItem('korvale.seenVersion', '0.47.0');
    });
    await open();
    const notes = page.getByRole('complementary', { name: 'Co nowego' });
    await notes.getByRole('heading', { name: 'Co nowego w 0.48.1' }).waitFor();
    await axeBoth('what is new');
    if (shots) {
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `notice-whats-new-pl-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
    }
    await notes.getByRole('button', { name: 'Zamknij' }).click();
    assert.equal(await notes.count(), 0);
    assert.equal(await page.evaluate(() => localStorage.getItem('korvale.seenVersion')), '0.48.1');
    await open();
    await page.getByRole('button', { name: 'Dziennik: Personal' }).waitFor();
    assert.equal(await notes.count(), 0);
  });

  test('two change events in quick succession give one snapshot refresh', async () => {
    // The refreshes that the change notices of the start-up bring are over
    // once no snapshot has been asked for a while, however slow the machine.
    const before = await steady(snapshotsAsked);
    host.emit('korvale-changed', null);
    host.emit('korvale-changed', null);
    // The refresh, however slow the machine; then room for a second one
    // that must not come.
    await page.waitForFunction((n) => window.__wire.calls.filter((k) => k === 'snapshot').length > n, before);
    await page.waitForTimeout(300);
    assert.equal((await snapshotsAsked()) - before, 1);
  });

  test('a slow snapshot that a newer one overtook is dropped', async () => {
    await steady(snapshotsAsked);
    await page.getByRole('button', { name: 'Log: Personal' }).click();
    const menu = page.getByRole('dialog', { name: 'Logs on this computer' });
    await menu.getByRole('button', { name: 'Rename' }).click();
    await menu.getByRole('textbox', { name: 'Log name' }).fill('Shack log');
    // The refresh this change event starts reads the old name, and its reply
    // is held until the rename's own refresh has been shown.
    await page.evaluate(() => window.__wire.hold('snapshot', 1500));
    host.emit('korvale-changed', null);
    await page.waitForFunction(() => !window.__wire.holding('snapshot'));
    await menu.getByRole('button', { name: 'Save' }).click();
    await page.getByRole('button', { name: 'Log: Shack log' }).waitFor();
    await page.waitForFunction(() => window.__wire.released === 1);
    await page.waitForTimeout(200);
    assert.equal(await page.getByRole('button', { name: 'Log: Shack log' }).count(), 1);
    assert.equal((await currentSnapshot()).logbook, 'Shack log');
  });

  test('the runner refuses a second operation with its text', async () => {
    const bar = page.getByRole('contentinfo', { name: 'Status bar' });
    await bar.getByRole('button', { name: /^Sync: / }).click();
    const panel = page.getByRole('dialog', { name: 'Sync' });
    // The start-up operations are over when the switches are enabled.
    const lan = panel.getByRole('switch', { name: /Local network/ });
    await page.waitForFunction(() => !document.querySelector('[role="switch"][disabled]'));
    // A built kind held on the wire keeps the first operation running.
    await page.evaluate(() => window.__wire.hold('set_sync_preferences', 3000));
    await panel.getByRole('switch', { name: /Synchronise automatically/ }).click();
    await lan.click();
    await page.getByRole('alert').filter({ hasText: 'The operation is already in progress.' }).waitFor();
    await shootHere('notice-runner');
  });

  test('the logbook menu adds, renames, shows the removal plan, removes and switches with a reload', async () => {
    const menu = page.getByRole('dialog', { name: 'Logs on this computer' });
    await page.getByRole('button', { name: 'Log: Personal' }).click();
    await menu.getByText('You have one log.', { exact: false }).waitFor();
    await menu.getByRole('button', { name: 'Add a log…' }).click();

    // The page reloads onto the new logbook, which is not set up yet.
    await page.getByRole('heading', { name: 'Another log' }).waitFor();
    await page.getByRole('button', { name: '← Back to: Personal' }).waitFor();
    await axeBoth('welcome of another log');
    await shoot('welcome-another');
    await setUpLogbook('Club');
    assert.equal(await page.getAttribute('.app-shell', 'data-screen'), 'praca');

    await page.getByRole('button', { name: 'Log: Club' }).click();
    await menu.getByRole('button', { name: /^Personal/ }).waitFor();
    await menu.getByText('Each log has its own devices and synchronisation.', { exact: false }).waitFor();
    await axeBoth('logbook menu');
    await shoot('logbook-menu', {
      reopen: async () => {
        await page.locator('.logbook-button').click();
        await page.locator('.logbook-list li:nth-child(2)').waitFor();
      },
    });
    await menu.getByRole('button', { name: 'Rename' }).click();
    await menu.getByRole('textbox', { name: 'Log name' }).fill('  Club log ');
    await menu.getByRole('button', { name: 'Save' }).click();
    await page.getByRole('button', { name: 'Log: Club log' }).waitFor();

    await page.getByRole('button', { name: 'Log: Club log' }).click();
    await menu.getByRole('button', { name: 'Remove log Personal…' }).click();
    await menu.getByText('0 QSOs, the keys and the settings of this log will be gone from this computer.').waitFor();
    await menu.getByText(/This is the only device of this log/).waitFor();
    const confirm = menu.getByRole('button', { name: 'Remove from this computer' });
    await menu.getByRole('textbox', { name: /Type the log/ }).fill('personal');
    assert.equal(await confirm.isDisabled(), true);
    await axeBoth('removal plan');
    await shoot('removal-plan', {
      reopen: async () => {
        await page.locator('.logbook-button').click();
        await page.locator('.logbook-list .remove').click();
        await page.locator('.removal-cost').waitFor();
      },
    });
    await menu.getByRole('button', { name: 'Cancel' }).click();

    await menu.getByRole('button', { name: /^Personal/ }).click();
    await page.getByRole('button', { name: 'Log: Personal' }).waitFor();
    assert.equal(await page.getAttribute('.app-shell', 'data-screen'), 'praca');
    assert.equal((await currentSnapshot()).logbook, 'Personal');

    await page.getByRole('button', { name: 'Log: Personal' }).click();
    await menu.getByRole('button', { name: 'Remove log Club log…' }).click();
    await menu.getByText(/^0 QSOs/).waitFor();
    await menu.getByRole('textbox', { name: /Type the log/ }).fill(' Club log  ');
    await confirm.click();
    await menu.getByText('You have one log.', { exact: false }).waitFor();
    assert.deepEqual(
      (await backEnd('logbooks')).map((l) => l.name),
      ['Personal'],
    );
    assert.deepEqual(problems, []);
  });

  test('a corrupt stored pending contact is shown, copied and discarded only after confirming', async () => {
    const { collection, device } = await currentSnapshot();
    const raw = '{"id":"0b8f","entry":{"call":"SP5ABC"';
    await page.evaluate(([key, r]) => localStorage.setItem(key, r), [`korvale.desktop.pending.${collection.collection}.${device.id}`, raw]);
    await open();
    const panel = page.getByRole('alert').filter({ hasText: 'This screen could not be shown' });
    await panel.getByText('Invalid pending QSO').waitFor();
    assert.equal(await panel.getByRole('textbox', { name: 'Text of the stored entry' }).inputValue(), raw);
    await axeBoth('stored record');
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

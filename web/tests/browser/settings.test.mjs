// The settings screen in Chromium against the real back end: the page and
// its index, the network switches, the recovery kit written through the save
// dialog, the backups made into a folder and checked; then a second back end
// on a fresh data folder that rebuilds the logbook from that kit and backup.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { chooseNext } from './dialogs.mjs';
import { logbookRequest, showScreen, startHost, steady, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const PASSPHRASE = 'correct horse battery 42';
const WRONG = 'incorrect horse battery 7';
const problems = [];
let shack;
let page;
let logbook;
let scratch;

// Every file under `folder`, recursively.
function filesUnder(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((e) => {
    const path = join(folder, e.name);
    return e.isDirectory() ? filesUnder(path) : e.isFile() ? [path] : [];
  });
}

const holding = (folder, text) => filesUnder(folder).filter((f) => readFileSync(f).includes(Buffer.from(text)));

// The settings screen, once the snapshot has filled it.
async function toSettings(p) {
  await showScreen(p, 'settings');
  await p.locator('.settings-index').waitFor();
}

// One section in both languages and themes; `prepare` runs after each reload
// (what only the page held: an open disclosure, a result).
async function shoot(p, id, name, prepare) {
  if (!shots) return;
  for (const language of ['pl', 'en']) {
    await p.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await toSettings(p);
    await prepare?.();
    const section = p.locator(`#${id}`);
    await section.scrollIntoViewIfNeeded();
    for (const scheme of ['light', 'dark']) {
      await p.emulateMedia({ colorScheme: scheme });
      await transitionsEnded(p);
      await section.screenshot({ path: join(shots, `${name}-${language}-${scheme}.png`) });
    }
  }
  await p.emulateMedia({ colorScheme: 'light' });
  await p.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await toSettings(p);
}

async function openPage(host) {
  const p = await host.context.newPage();
  p.on('pageerror', (e) => problems.push(String(e)));
  await p.emulateMedia({ colorScheme: 'light' });
  await p.goto(host.url);
  await p.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await p.reload();
  return p;
}

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'korvale-settings-'));
  mkdirSync(join(scratch, 'backups'));
  shack = await startHost();
  page = await openPage(shack);
  await page.getByRole('textbox', { name: /This computer's name/ }).fill('Shack');
  await page.getByRole('button', { name: 'Create log' }).click();
  await page.getByRole('button', { name: 'Log: Personal' }).waitFor();
  logbook = await page.evaluate(() => window.__KORVALE_HOST__.invoke('logbooks').then((l) => l.find((e) => e.active).id));
  const request = (r) => logbookRequest(page, logbook, r);
  const { value: snapshot } = await request({ command: 'snapshot' });
  const operating = { ...snapshot.operating, station_callsign: 'SP5ZZZ', band: '20m', mode: 'CW', frequency_hz: 14_025_000 };
  assert.equal((await request({ command: 'set_operating', operating })).error, undefined);
  for (const [i, [call, start]] of [
    ['DL1ABC', '2025-04-06T10:00:00Z'],
    ['OK1XYZ', '2025-04-06T10:05:00Z'],
  ].entries()) {
    const r = await request({ command: 'log_entry', id: `00000000-0000-4000-8000-00000000000${i + 1}`, entry: { call, start_utc: start } });
    assert.equal(r.error, undefined, JSON.stringify(r.error));
  }
  await toSettings(page);
});

after(async () => {
  await shack?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

describe('the settings page', () => {
  test('holds the groups in order, and the index follows a click and the end of the page', async () => {
    const titles = await page.locator('.settings-group-title').allInnerTexts();
    assert.deepEqual(titles, ['Callsign directories', 'Confirmations', 'Radio and programs', 'Network and devices', 'Work profiles', 'Application']);
    const index = page.getByRole('navigation', { name: 'Settings index' });
    const current = () => index.locator('[aria-current="location"]').innerText();
    assert.equal(await current(), 'QRZ.com · HamQTH');
    // Sections whose data comes late grow the page above the one clicked:
    // the click waits until the page has come to rest.
    await steady(() => page.locator('#settings-network').evaluate((s) => s.offsetTop));
    await index.getByRole('link', { name: 'Network and sync' }).click();
    // In view, though sections above may still grow while their data arrives.
    await page.waitForFunction(() => {
      const view = document.querySelector('main').getBoundingClientRect();
      const top = document.querySelector('#settings-network').getBoundingClientRect().top;
      return top >= view.top && top < view.top + view.height / 2;
    });
    // On a loaded machine the smooth scroll can pause past the settling
    // time: the mark then follows what is in view until the scroll ends there.
    await page.waitForFunction(() => document.querySelector('.settings-index [aria-current]')?.textContent === 'Network and sync');
    // The click holds the mark until its scrolling has settled, and sections
    // whose data comes late still grow the page: the end is sought again until the mark follows.
    await page.waitForFunction(
      () => {
        const m = document.querySelector('main');
        m.scrollTo({ top: m.scrollHeight });
        return document.querySelector('.settings-index [aria-current]')?.textContent === 'About korvale';
      },
      undefined,
      { polling: 100 },
    );
    await page.locator('main').evaluate((m) => m.scrollTo({ top: 0 }));
    await page.waitForFunction(() => document.querySelector('.settings-index [aria-current]')?.textContent === 'QRZ.com · HamQTH');
    await page.locator('#settings-data code').getByText(shack.data).waitFor();
    await axeInBothThemes(page, 'the settings page');
    if (shots) {
      for (const language of ['pl', 'en']) {
        await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
        await toSettings(page);
        // The controls wait on the back end's first answer after the reload.
        const connect = page.getByRole('button', { name: language === 'pl' ? 'Połącz' : 'Connect' }).first();
        await page.waitForFunction((element) => !element.disabled, await connect.elementHandle());
        for (const scheme of ['light', 'dark']) {
          await page.emulateMedia({ colorScheme: scheme });
          await transitionsEnded(page);
          await page.screenshot({ path: join(shots, `settings-page-${language}-${scheme}.png`) });
        }
      }
      await page.emulateMedia({ colorScheme: 'light' });
      await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
      await toSettings(page);
    }
    for (const id of ['settings-appearance', 'settings-updates']) await shoot(page, id, id);
    assert.deepEqual(problems, []);
  });

  test('the routes switch through the back end, and with both off the automatic sync waits', async () => {
    const network = page.locator('#settings-network');
    const lan = network.getByRole('switch', { name: /Local network/ });
    const automatic = network.getByRole('switch', { name: /Synchronise automatically/ });
    if (await lan.isChecked()) {
      await lan.click();
      await network.getByText('Network off. This computer does not connect to others; the log works as usual.').waitFor();
    }
    assert.equal(await automatic.isDisabled(), true);
    const { value: off } = await logbookRequest(page, logbook, { command: 'snapshot' });
    assert.deepEqual([off.sync_preferences.lan, off.sync_preferences.internet], [false, false]);
    await lan.click();
    await network.getByText('Network off.', { exact: false }).waitFor({ state: 'detached' });
    // The note goes with the new snapshot; the switch stays disabled while the request, or a sync it starts, runs.
    await page.waitForFunction((element) => !element.disabled, await automatic.elementHandle());
    await network.getByText('Advanced').click();
    await network.getByRole('combobox', { name: 'Retry a failed connection after' }).selectOption({ label: '15 minutes' });
    await page.waitForFunction(
      () => document.querySelector('#settings-network select')?.value === '900' && !document.querySelector('#settings-network select').disabled,
    );
    const { value: on } = await logbookRequest(page, logbook, { command: 'snapshot' });
    assert.equal(on.sync_preferences.retry_seconds, 900);
    assert.equal(on.sync_preferences.lan, true);
    await axeInBothThemes(page, 'the network section');
    await shoot(page, 'settings-network', 'settings-network', () => page.locator('#settings-network summary').click());
    assert.deepEqual(problems, []);
  });
});

describe('the recovery kit and the backups', () => {
  const kitPath = () => join(scratch, 'personal-kit.json');

  test('backups go to the chosen folder, are made now and check whole', async () => {
    const backup = page.locator('#settings-backup');
    await backup.getByText('Backups are off.').waitFor();
    await chooseNext(shack, join(scratch, 'backups'));
    await backup.getByRole('button', { name: 'Choose a folder…' }).click();
    await backup.locator('code').getByText(join(scratch, 'backups')).waitFor();
    await backup.getByRole('button', { name: 'Back up now' }).click();
    await backup.getByText(/^today \d\d:\d\d · 2 QSOs$/).waitFor();
    await backup.getByRole('button', { name: 'Check', exact: true }).click();
    assert.equal(await backup.getByRole('status').innerText(), '✓ Backup intact · 2 QSOs');
    assert.ok(readdirSync(join(scratch, 'backups'), { recursive: true }).some((f) => String(f).endsWith('.korvale')));
    assert.deepEqual(holding(join(scratch, 'backups'), PASSPHRASE), []);
    await axeInBothThemes(page, 'the backup section');
    await shoot(page, 'settings-backup', 'settings-backup', () => page.locator('#settings-backup').getByText(/ QSO/).first().waitFor());
    assert.deepEqual(problems, []);
  });

  test('the kit is written through the save dialog, the backups stop asking for one, and the passphrase stays out of every other file', async () => {
    const kit = page.locator('#settings-recovery');
    const save = kit.getByRole('button', { name: 'Save kit…' });
    await kit.getByLabel('Passphrase · at least 12 characters').fill('elevenchars');
    await kit.getByLabel('Repeat passphrase').fill('elevenchars');
    assert.equal(await save.isDisabled(), true);
    await kit.getByLabel('Passphrase · at least 12 characters').fill(PASSPHRASE);
    await kit.getByLabel('Repeat passphrase').fill(PASSPHRASE);
    // The backup made before asks for a kit, until one is saved.
    const missing = page.locator('#settings-backup .backup-kit');
    await missing.getByText('Without a recovery kit this backup cannot bring the logbook back.').waitFor();
    await chooseNext(shack, kitPath());
    await save.click();
    const saved = kit.getByRole('status');
    await saved.waitFor();
    await missing.waitFor({ state: 'detached' });
    const { value: snapshot } = await logbookRequest(page, logbook, { command: 'snapshot' });
    assert.equal(await saved.innerText(), `Saved personal-kit.json. Log fingerprint: ${snapshot.fingerprint}.`);
    assert.equal(await kit.getByLabel('Repeat passphrase').inputValue(), '');
    assert.ok(statSync(kitPath()).size > 0);
    assert.deepEqual(holding(scratch, PASSPHRASE), []);
    assert.deepEqual(holding(shack.data, PASSPHRASE), []);
    await axeInBothThemes(page, 'the recovery kit');
    await shoot(page, 'settings-recovery', 'settings-recovery', async () => {
      await page.locator('#settings-recovery input').first().fill('short');
      await page.locator('#settings-recovery input').nth(1).fill('shorter');
    });
    assert.deepEqual(problems, []);
  });

  test('a fresh data folder rebuilds the logbook from the kit and the backup', async () => {
    const fresh = await startHost();
    try {
      const p = await openPage(fresh);
      const form = p.locator('.recovery-restore');
      // The same steps in either language: the choice, the kit, its
      // passphrase, the name and the backup folder.
      const fill = async () => {
        await p.locator('.welcome input[value="recover"]').check();
        await chooseNext(fresh, kitPath());
        await form.locator('.recovery-file button').first().click();
        await form.getByRole('status').waitFor();
        await form.locator('input[type="password"]').fill(PASSPHRASE);
        await form.locator('input[type="text"]').fill('Spare');
        await chooseNext(fresh, join(scratch, 'backups'));
        await form.locator('.recovery-file button').nth(1).click();
        await form.locator('.recovery-file .hint').waitFor();
      };
      if (shots) {
        for (const language of ['pl', 'en']) {
          await p.evaluate((l) => localStorage.setItem('korvale.language', l), language);
          await p.reload();
          await fill();
          for (const scheme of ['light', 'dark']) {
            await p.emulateMedia({ colorScheme: scheme });
            await transitionsEnded(p);
            await p.screenshot({ path: join(shots, `welcome-restore-${language}-${scheme}.png`) });
          }
        }
        await p.emulateMedia({ colorScheme: 'light' });
        await p.evaluate(() => localStorage.setItem('korvale.language', 'en'));
        await p.reload();
      }
      await fill();
      // A wrong passphrase is refused in the page's message line, without
      // itself, and the form keeps what was typed.
      await form.locator('input[type="password"]').fill(WRONG);
      await form.getByRole('button', { name: 'Recover log' }).click();
      const refusal = p.getByRole('alert');
      await refusal.waitFor();
      assert.doesNotMatch(await refusal.innerText(), new RegExp(WRONG));
      assert.equal(await form.locator('input[type="text"]').inputValue(), 'Spare');
      assert.match(await form.locator('.recovery-file .hint').innerText(), /· Shack$/);
      await form.locator('input[type="password"]').fill(PASSPHRASE);
      const { value: snapshot } = await logbookRequest(page, logbook, { command: 'snapshot' });
      assert.match(
        await form.getByRole('status').innerText(),
        new RegExp(`^Kit for the collection with fingerprint ${snapshot.fingerprint}, saved \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\.$`),
      );
      assert.match(await form.locator('.recovery-file .hint').innerText(), /^Backup of \d{4}-\d\d-\d\d \d\d:\d\d · 2 QSOs · Shack$/);
      await axeInBothThemes(p, 'the restore form');
      await form.getByRole('button', { name: 'Recover log' }).click();
      await p.locator('.app-shell[data-screen="devices"]').waitFor();
      await p.getByRole('button', { name: 'Log: Personal' }).waitFor();
      await p.getByRole('button', { name: 'Log', exact: true }).click();
      await p.getByRole('cell', { name: 'DL1ABC', exact: true }).waitFor();
      await p.getByRole('cell', { name: 'OK1XYZ', exact: true }).waitFor();
      for (const secret of [PASSPHRASE, WRONG]) {
        assert.deepEqual(holding(fresh.data, secret), []);
        assert.equal(fresh.diagnostics().includes(secret), false);
      }
      assert.equal(shack.diagnostics().includes(PASSPHRASE), false);
      assert.deepEqual(problems, []);
    } finally {
      await fresh.stop();
    }
  });
});

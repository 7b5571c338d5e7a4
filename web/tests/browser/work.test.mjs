// The work screen in Chromium against the back end through the loopback
// host: a profile made in its dialog, a contact logged with Enter and shown
// in the recent rows, a lost answer sent again as the same contact, a
// reload with the submission unsettled, all of it from the keyboard, and a
// contest profile whose serial counts up while the details panel's
// propagation and zones reach the logged contacts, and a context fill that
// lands in the field the operator has just entered.
// Screenshots go to KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { eventually, startHost } from './host.mjs';
import { installWire } from './wire.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

// Inside the page: drops the answer of the next `log_entry` after the
// back end has handled it, as a lost reply would.
function installAnswerDrop() {
  const define = Object.defineProperty;
  Object.defineProperty = function (target, property, descriptor) {
    if (target === window && property === '__KORVALE_HOST__') {
      Object.defineProperty = define;
      const real = descriptor.value;
      const host = {
        ...real,
        invoke(command, args = {}) {
          const reply = real.invoke(command, args);
          const kind = command === 'desktop_request' ? args.request?.command : command;
          if (kind !== 'log_entry' || !window.__dropNextAnswer) return reply;
          window.__dropNextAnswer = false;
          return reply.then(() => Promise.reject('the command channel closed before the answer'));
        },
      };
      return define.call(Object, target, property, { ...descriptor, value: host });
    }
    return define.call(Object, target, property, descriptor);
  };
}

let host;
let page;
const problems = [];
const messages = [];

before(async () => {
  host = await startHost();
  await host.context.addInitScript(installAnswerDrop);
  await host.context.addInitScript(installWire);
});

after(async () => {
  await host?.stop();
});

beforeEach(async () => {
  page = await host.context.newPage();
  problems.length = 0;
  page.on('pageerror', (e) => problems.push(String(e)));
  messages.length = 0;
  page.on('console', (m) => messages.push(`${m.type()}: ${m.text()}`));
  await page.goto(host.url);
  await page.evaluate(() => {
    localStorage.clear();
    sessionStorage.clear();
    localStorage.setItem('korvale.language', 'en');
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await open();
});

afterEach(async () => {
  await page?.close();
});

async function open() {
  await page.reload();
  await page.locator('.app-shell').waitFor();
}

const invoke = (command, args) => page.evaluate(([c, a]) => window.__KORVALE_HOST__.invoke(c, a), [command, args]);
const request = (r) => invoke('desktop_request', { logbook: 'main', request: r });
const callField = () => page.getByRole('textbox', { name: 'Call', exact: true });
// The shell's start-up operations lock the entry for a moment after a load.
const unlocked = () => page.locator('form.entry-line button.save:not([disabled])').waitFor();
const recent = () => page.getByRole('region', { name: 'Recent contacts' });

async function logged(call) {
  const answer = await request({ command: 'rows', page: 'active', query: call, sort: 'time', descending: true, offset: 0, limit: 50 });
  return answer.total;
}

async function axe(where) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() =>
    window.axe
      .run(document, { resultTypes: ['violations'] })
      .then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)),
  );
  assert.deepEqual(result, [], `axe on ${where}`);
}

async function shoot(name) {
  if (!shots) return;
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await open();
    await page.locator('.work-screen').waitFor();
    await page.waitForTimeout(400);
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.screenshot({ path: join(shots, `work-${name}-${language}-${scheme}.png`), fullPage: true });
    }
  }
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await page.emulateMedia({ colorScheme: 'light' });
  await open();
}

// Made once: the back end keeps one logbook for the whole file.
let prepared = false;
async function prepare() {
  if (!prepared) {
    await page.getByRole('textbox', { name: /This computer's name/ }).fill('Shack');
    await page.getByRole('button', { name: 'Create log' }).click();
    await page.getByRole('button', { name: 'Log: Personal' }).waitFor();
    prepared = true;
  }
  await page.locator('.work-screen').waitFor();
}

async function addProfile(name, call, locator) {
  await page.getByRole('button', { name: /^Work profile:/ }).click();
  await page.getByRole('menuitem', { name: 'Add profile', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Prepare a setup' });
  await dialog.getByRole('textbox', { name: 'Profile name' }).fill(name);
  await dialog.getByRole('textbox', { name: 'My callsign' }).fill(call);
  await dialog.getByRole('textbox', { name: 'Station locator' }).fill(locator);
  await dialog.getByRole('button', { name: /Save profile/ }).click();
  await dialog.waitFor({ state: 'detached' });
}

describe('the work screen', () => {
  test('a profile, band and mode, then Enter logs the contact and it shows in the recent rows', async (t) => {
    await prepare();
    await page.getByText('Add a work profile to start logging.').waitFor();
    await axe('work screen without a profile');
    await addProfile('Home', 'sp5abc', 'ko02mb');
    await page.getByRole('button', { name: 'Work profile: Home' }).waitFor();
    await page.getByText('Fill in the highlighted fields: band and mode.').waitFor();
    await shoot('empty');

    // the band list comes from the back end; typing before it is there
    // would test nothing
    await page.getByRole('combobox', { name: 'Band' }).locator('option', { hasText: '40m' }).waitFor({ state: 'attached' });
    // Closing the dialog hands the focus to the call field a frame later: a
    // frequency typed before that loses the focus and is rewritten.
    await page.waitForFunction(() => document.activeElement?.classList.contains('call-input'));
    const frequency = page.getByRole('textbox', { name: 'Frequency in MHz' });
    await frequency.fill('5.0');
    await page
      .getByText('5.0 MHz lies in no band — correct the frequency or choose a band.')
      .waitFor()
      .catch(async (e) => {
        const seen = await page.evaluate(() => ({
          hint: document.querySelector('.entry-line .readiness')?.textContent,
          frequency: document.querySelector('.belt-frequency input')?.value,
          alerts: [...document.querySelectorAll('[role=alert]')].map((a) => a.textContent),
        }));
        throw new Error(`${e.message}\nseen: ${JSON.stringify(seen)}\nconsole: ${JSON.stringify(messages)}`);
      });
    await frequency.fill('7.1');
    assert.equal(await page.getByRole('combobox', { name: 'Band' }).inputValue(), '40m');
    await page.getByRole('combobox', { name: 'Mode' }).selectOption('CW');
    assert.equal(await page.getByRole('textbox', { name: 'Report sent' }).inputValue(), '599');
    await page.getByRole('combobox', { name: 'Mode' }).selectOption('SSB');
    assert.equal(await page.getByRole('textbox', { name: 'Report sent' }).inputValue(), '59');

    await callField().fill('dl1ab');
    assert.equal(await callField().inputValue(), 'DL1AB');
    await page.getByRole('textbox', { name: 'Name' }).fill('Hans');
    await page.locator('.contact-context').getByText('no contacts yet').waitFor();
    await axe('work screen while typing');
    await shoot('typing');
    // the draft came back through the reloads of the screenshots
    assert.equal(await callField().inputValue(), 'DL1AB');

    await unlocked();
    await callField().press('Enter');
    await page.getByText('✓ Saved DL1AB').waitFor();
    await recent().getByRole('cell', { name: 'DL1AB' }).waitFor();
    assert.equal(await callField().inputValue(), '');
    assert.equal(await logged('DL1AB'), 1);
    const contact = (await request({ command: 'rows', page: 'active', query: 'DL1AB', sort: 'time', descending: true, offset: 0, limit: 1 })).rows[0];
    const qso = contact.variants[0].change.qso;
    assert.equal(qso.band, '40m');
    assert.equal(qso.mode, 'SSB');
    assert.equal(qso.frequency_hz, 7_100_000);
    assert.equal(qso.station_callsign, 'SP5ABC');

    // the call is known now: the mark and the slot grid say so; the time
    // from the last keystroke to the mark includes the 300 ms typing pause
    await callField().fill('DL1A');
    const typed = await page.evaluate(() => performance.now());
    await callField().press('B');
    await page.locator('.entry-line .call-mark').getByText('B4 ×1').waitFor();
    const shown = await page.evaluate(() => performance.now());
    t.diagnostic(`context shown ${Math.round(shown - typed)} ms after the keystroke`);
    await page.getByRole('button', { name: '40m Phone: 1 QSO with DL1AB, confirmed 0' }).waitFor();
    // no band caption runs into the next one, on a wide and a narrower screen
    for (const width of [1280, 1024]) {
      await page.setViewportSize({ width, height: 800 });
      const overflowing = await page
        .locator('.slot-grid thead th')
        .evaluateAll((cells) => cells.filter((c) => c.scrollWidth > c.clientWidth).map((c) => c.textContent));
      assert.deepEqual(overflowing, [], `band captions wider than their columns at ${width} px`);
    }
    await page.setViewportSize({ width: 1280, height: 720 });
    await callField().fill('');
    await page
      .getByText('✓ Saved DL1AB')
      .waitFor({ state: 'detached' })
      .catch(() => {});
    await axe('work screen after logging');
    await shoot('logged');
    assert.deepEqual(problems, []);
  });

  test('a recent row opens its contact in the log with the way back; saving there returns to the work screen', async () => {
    await prepare();
    if (shots) {
      const words = { pl: ['DL1AB · Otwórz w Dzienniku', 'Szczegóły QSO DL1AB'], en: ['DL1AB · Open in the log', 'QSO details DL1AB'] };
      for (const [language, [button, region]] of Object.entries(words)) {
        await page.evaluate((l) => {
          localStorage.setItem('korvale.language', l);
          localStorage.setItem('korvale.seenVersion', '999.0.0');
        }, language);
        await open();
        await page
          .getByRole('region', { name: language === 'pl' ? 'Ostatnie łączności' : 'Recent contacts' })
          .getByRole('button', { name: button })
          .first()
          .click();
        await page.getByRole('region', { name: region }).locator('.return-banner').waitFor();
        for (const scheme of ['light', 'dark']) {
          await page.emulateMedia({ colorScheme: scheme });
          await page.screenshot({ path: join(shots, `work-opened-in-log-${language}-${scheme}.png`), fullPage: true });
        }
      }
      await page.emulateMedia({ colorScheme: 'light' });
      await open();
    }
    await recent().getByRole('button', { name: 'DL1AB · Open in the log' }).first().click();
    const panel = page.getByRole('region', { name: 'QSO details DL1AB' });
    await panel.getByText('Opened from Operating · after saving you return to entry DL1AB').waitFor();
    assert.equal(await page.locator('.app-shell').getAttribute('data-screen'), 'dziennik');
    await axe('a contact opened from the work screen');
    const editor = panel.getByRole('form', { name: /DL1AB/ });
    await editor.getByRole('textbox', { name: 'Note' }).fill('Hans at the key');
    await editor.getByRole('button', { name: 'Save changes' }).click();
    await page.locator('.work-screen').waitFor();
    await page.locator('.app-shell[data-screen="praca"]').waitFor();
    const contact = (await request({ command: 'rows', page: 'active', query: 'DL1AB', sort: 'time', descending: true, offset: 0, limit: 1 })).rows[0];
    assert.equal(contact.variants[0].change.qso.comment, 'Hans at the key');
  });

  test('a lost answer waits beside the free line to be checked, after a reload too, and is sent again; the log holds one contact', async () => {
    await prepare();
    await page.getByRole('button', { name: 'Work profile: Home' }).waitFor();
    await page.evaluate(() => (window.__dropNextAnswer = true));
    await callField().fill('OK1XYZ');
    await unlocked();
    await callField().press('Enter');
    await page.getByText('Saving has not been acknowledged. Check the save before logging another contact.').waitFor();
    assert.deepEqual([await callField().inputValue(), await callField().isDisabled()], ['', false]);
    // the back end did log it; the page does not know
    assert.equal(await logged('OK1XYZ'), 1);

    await open();
    await page.getByRole('button', { name: 'Check QSO save' }).waitFor();
    assert.match(await page.locator('form.entry-line .unsettled').innerText(), /OK1XYZ/);
    await page.getByRole('button', { name: 'Check QSO save' }).click();
    await page.getByText('✓ Saved OK1XYZ').waitFor();
    // The shell's start-up operations after the reload can lock the entry again for a moment.
    await eventually(async () => assert.equal(await callField().isDisabled(), false));
    assert.equal(await logged('OK1XYZ'), 1);
    assert.equal(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('korvale.desktop.pending.')).length), 0);
  });

  test('keyboard only: log, correct a field, add and switch a profile', async () => {
    await prepare();
    await page.getByRole('button', { name: 'Work profile: Home' }).waitFor();
    // the call field has the focus when the screen opens
    await unlocked();
    await page.waitForFunction(() => document.activeElement?.classList.contains('call-input'));
    await page.keyboard.type('g4aaa');
    await page.keyboard.press('Tab');
    await page.keyboard.press('ControlOrMeta+a');
    await page.keyboard.type('57');
    await page.keyboard.press('Enter');
    await page.getByText('✓ Saved G4AAA').waitFor();
    const rows = await request({ command: 'rows', page: 'active', query: 'G4AAA', sort: 'time', descending: true, offset: 0, limit: 1 });
    assert.equal(rows.rows[0].variants[0].change.qso.rst_sent, '57');

    // a second profile, through the menu and the dialog
    await page.keyboard.press('Control+Shift+S');
    await page.getByRole('menu', { name: 'Work profiles' }).waitFor();
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Add profile');
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Prepare a setup' });
    await dialog.waitFor();
    await page.keyboard.type('Park');
    await page.keyboard.press('Tab');
    // a new profile starts from the current settings
    await page.keyboard.press('ControlOrMeta+a');
    await page.keyboard.type('sp5abc/p');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    const presets = (await request({ command: 'snapshot' })).presets.map((p) => [p.name, p.operating.station_callsign]);
    assert.deepEqual(presets.sort(), [
      ['Home', 'SP5ABC'],
      ['Park', 'SP5ABC/P'],
    ]);

    // switch to it with an entry being typed: asked first, the entry stays
    await page.waitForFunction(() => document.activeElement?.classList.contains('call-input'));
    await page.keyboard.type('EA1ZZ');
    await page.keyboard.press('Control+Shift+S');
    await page.getByRole('menuitemradio', { name: /Park/ }).waitFor();
    await page.keyboard.press('ArrowDown');
    assert.match(await page.evaluate(() => document.activeElement?.textContent ?? ''), /Park/);
    await page.keyboard.press('Enter');
    await page.getByRole('alertdialog', { name: 'The entry holds an unsaved contact.' }).waitFor();
    await page.keyboard.press('Enter');
    await page.getByRole('button', { name: 'Work profile: Park' }).waitFor();
    assert.equal(await callField().inputValue(), 'EA1ZZ');
    await page.waitForFunction(() => document.activeElement?.classList.contains('call-input'));
    await page.keyboard.press('Enter');
    await page.getByText('✓ Saved EA1ZZ').waitFor();
    const park = await request({ command: 'rows', page: 'active', query: 'EA1ZZ', sort: 'time', descending: true, offset: 0, limit: 1 });
    assert.equal(park.rows[0].variants[0].change.qso.station_callsign, 'SP5ABC/P');
    // Escape in a changed entry arms the clear prompt, a second one disarms it
    await page.keyboard.type('F5X');
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Clear? Click again' }).waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Clear', exact: true }).waitFor();
    assert.deepEqual(problems, []);
  });

  test('a contest profile: the serial sent goes up; propagation and zones reach the contact', async () => {
    await prepare();
    const before = (await request({ command: 'snapshot' })).operating;
    const operating = {
      ...before,
      station_callsign: 'SP5CST',
      my_gridsquare: 'KO02mb',
      band: '40m',
      mode: 'CW',
      frequency_hz: 7_025_000,
      contest_id: 'SPDX',
      serial: 1,
    };
    await request({ command: 'save_preset', name: 'Contest', operating });
    const id = (await request({ command: 'snapshot' })).presets.find((p) => p.name === 'Contest').id;
    await request({ command: 'activate_preset', id });
    await open();
    await page.getByRole('button', { name: 'Work profile: Contest' }).waitFor();
    const sent = page.locator('form.entry-line .sent-facts');
    await sent.getByText('no. 1').waitFor();
    assert.equal(await sent.textContent(), 'no. 1 KO02mb');
    assert.equal(await sent.getAttribute('title'), 'You send: the next serial, locator — as the contest rules say.');

    await page.getByRole('button', { name: 'More fields' }).click();
    const details = page.locator('#contact-details');
    await callField().fill('ok2abc');
    await page.getByRole('textbox', { name: 'Received exchange' }).fill('599 015');
    // not the zones of the call's country, which the log could fill in itself
    await details.getByRole('textbox', { name: 'CQ zone' }).fill('14');
    await details.getByRole('textbox', { name: 'ITU zone' }).fill('27');
    await details.getByRole('combobox', { name: 'Propagation' }).selectOption('SAT');
    await details.getByRole('textbox', { name: 'Satellite', exact: true }).fill('qo-100');
    await details.getByRole('textbox', { name: 'Satellite mode' }).fill('s/x');
    await details.getByText('PROP SAT').waitFor();
    await shoot('details');

    await unlocked();
    await callField().press('Enter');
    await page.getByText('✓ Saved OK2ABC').waitFor();
    await sent.getByText('no. 2').waitFor();
    // the path stays for the next contact; the zones belong to this one
    assert.equal(await details.getByRole('textbox', { name: 'Satellite', exact: true }).inputValue(), 'QO-100');
    assert.equal(await details.getByRole('textbox', { name: 'CQ zone' }).inputValue(), '');
    await callField().fill('ok2xyz');
    await details.getByRole('combobox', { name: 'Propagation' }).selectOption('TR');
    await details.getByRole('textbox', { name: 'Satellite', exact: true }).waitFor({ state: 'detached' });
    await callField().press('Enter');
    await page.getByText('✓ Saved OK2XYZ').waitFor();
    await sent.getByText('no. 3').waitFor();

    const qso = async (call) =>
      (await request({ command: 'rows', page: 'active', query: call, sort: 'time', descending: true, offset: 0, limit: 1 })).rows[0].variants[0]
        .change.qso;
    const first = await qso('OK2ABC');
    const second = await qso('OK2XYZ');
    const pick = (fields, names) => Object.fromEntries(names.filter((n) => n in fields).map((n) => [n, fields[n]]));
    const names = ['CONTEST_ID', 'STX', 'SRX_STRING', 'CQZ', 'ITUZ', 'PROP_MODE', 'SAT_NAME', 'SAT_MODE'];
    assert.deepEqual(pick(first.fields, names), {
      CONTEST_ID: 'SPDX',
      STX: '1',
      SRX_STRING: '599 015',
      CQZ: '14',
      ITUZ: '27',
      PROP_MODE: 'SAT',
      SAT_NAME: 'QO-100',
      SAT_MODE: 'S/X',
    });
    assert.deepEqual(pick(second.fields, ['CONTEST_ID', 'STX', 'PROP_MODE', 'SAT_NAME', 'SAT_MODE']), {
      CONTEST_ID: 'SPDX',
      STX: '2',
      PROP_MODE: 'TR',
    });
    await axe('work screen with the details panel');
    assert.deepEqual(problems, []);
  });

  test('a fill that lands in the field the operator has just entered gives way to the keys typed there', async () => {
    await prepare();
    const { operating } = await request({ command: 'snapshot' });
    await request({
      command: 'set_operating',
      operating: { ...operating, station_callsign: 'SP5FIL', band: '20m', mode: 'SSB', frequency_hz: 14_200_000 },
    });
    await open();
    await unlocked();
    const details = page.locator('#contact-details');
    if (!(await details.count())) await page.getByRole('button', { name: 'More fields' }).click();
    // The country's zones come with the call's history, held until the
    // operator stands in the empty ITU zone field.
    await page.evaluate(() => window.__wire.hold('contact_history', 'release'));
    await callField().fill('ok1fil');
    await page.waitForFunction(() => !window.__wire.holding('contact_history'));
    const itu = details.getByRole('textbox', { name: 'ITU zone' });
    await itu.click();
    assert.equal(await itu.inputValue(), '');
    await page.evaluate(() => window.__wire.release('contact_history'));
    await page.waitForFunction(() => document.querySelector('#contact-details [data-fill="ITUZ"]')?.value === '28');
    await page.keyboard.type('27');
    assert.equal(await itu.inputValue(), '27');
    assert.equal(await details.getByRole('textbox', { name: 'CQ zone' }).inputValue(), '15');

    await callField().press('Enter');
    await page.getByText('✓ Saved OK1FIL').waitFor();
    const rows = await request({ command: 'rows', page: 'active', query: 'OK1FIL', sort: 'time', descending: true, offset: 0, limit: 1 });
    const { fields } = rows.rows[0].variants[0].change.qso;
    assert.deepEqual([fields.CQZ, fields.ITUZ], ['15', '27']);
    assert.deepEqual(problems, []);
  });

  test('an activation profile: counters in the belt; the recent rows show references and confirmations, as many as fit', async () => {
    await prepare();
    const park = { program: 'POTA', code: 'SP-0001', side: 'local' };
    const before = (await request({ command: 'snapshot' })).operating;
    const operating = {
      ...before,
      station_callsign: 'SP5POT',
      my_gridsquare: 'KO02mb',
      band: '20m',
      mode: 'SSB',
      frequency_hz: 14_250_000,
      contest_id: '',
      references: [park],
    };
    // A name of its own: an earlier test of this file made a profile "Park",
    // and two profiles of one name come back in no fixed order.
    await request({ command: 'save_preset', name: 'Activation', operating });
    const id = (await request({ command: 'snapshot' })).presets.find((p) => p.name === 'Activation').id;
    await request({ command: 'activate_preset', id });
    // All on today's UTC date, the counters' day, however soon after
    // midnight the test runs: a minute apart, or closer early in the day.
    const now = Date.now();
    const step = Math.min(60_000, Math.floor((now % 86_400_000) / 25));
    const startOf = (i) => new Date(now - (i + 1) * step).toISOString().slice(0, 19) + 'Z';
    for (let i = 0; i < 24; i++) {
      const qso = {
        station_callsign: 'SP5POT',
        operator: 'SP5POT',
        call: `SQ${i}PA`,
        start_utc: startOf(i),
        band: '20m',
        mode: 'SSB',
        frequency_hz: 14_250_000,
        comment: '',
        references: i === 0 ? [park, { program: 'POTA', code: 'DL-0002', side: 'remote' }] : [park],
        fields: i === 0 ? { QSL_RCVD: 'Y' } : {},
      };
      const saved = await invoke('desktop_request', { logbook: 'main', request: { command: 'save', qso, expected_heads: [], restore: false } }).catch(
        (e) => ({ error: e }),
      );
      assert.equal(saved?.error, undefined, JSON.stringify(saved?.error));
    }
    await open();
    await page.getByRole('button', { name: 'Work profile: Activation' }).waitFor();
    const counters = page.getByRole('group', { name: 'Activation counters' });
    // The marks are asked once the belt has settled; a loaded machine takes its time.
    await counters.getByText('24', { exact: true }).waitFor({ timeout: 60_000 });
    assert.equal((await counters.innerText()).replace(/\s+/g, ' ').trim(), 'POTA SP-0001 24 QSOs today');
    assert.equal(await counters.locator('.activation').getAttribute('title'), 'Contacts from this reference today (UTC)');

    // Tall enough for the rows of the earlier tests' contacts above these.
    await page.setViewportSize({ width: 1280, height: 1000 });
    const block = recent();
    await block.getByRole('cell', { name: 'SQ0PA' }).waitFor();
    assert.deepEqual(await block.getByRole('columnheader').allInnerTexts(), [
      'UTC time',
      'Call',
      'Band',
      'Mode',
      'Frequency',
      'RST',
      'Name · QTH',
      'References · new one',
      'Locator',
      'QSL',
    ]);
    const first = block.getByRole('row').filter({ hasText: 'SQ0PA' });
    assert.match(await first.innerText(), /POTA DL-0002/);
    const marks = first.getByRole('img', { name: `Confirmations of the QSO on ${startOf(0).slice(0, 10)}` });
    assert.equal(await marks.innerText(), 'Q');
    assert.match(await marks.getAttribute('title'), /^Q · QSL card: confirmed\nL · LoTW: none\n/);

    // The rows follow the block's height, which follows the window's.
    // Inside the page: the rows shown and the rows that fit; with `settled`,
    // nothing until the two agree.
    const fitted = (settled) => {
      const el = document.querySelector('section.recent');
      if (!el?.querySelector('tbody tr')) return null;
      const style = getComputedStyle(el);
      const inner = el.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      const h = (s) => el.querySelector(s).getBoundingClientRect().height;
      const shown = el.querySelectorAll('tbody tr').length;
      const fits = Math.max(3, Math.floor((inner - h('.recent-head') - h('thead')) / h('tbody tr')));
      return settled && shown !== fits ? null : { shown, fits };
    };
    const counts = [];
    for (const height of [720, 1000, 620]) {
      await page.setViewportSize({ width: 1280, height });
      // The rows follow a resize once it has been laid out: wait for that.
      const { shown, fits } = await page.waitForFunction(fitted, true, { timeout: 10_000 }).then(
        (h) => h.jsonValue(),
        () => page.evaluate(fitted, false),
      );
      assert.equal(shown, fits, `at ${height} px`);
      counts.push(shown);
    }
    assert.ok(counts[1] > counts[0] && counts[0] >= counts[2] && counts[2] >= 3, JSON.stringify(counts));
    await page.setViewportSize({ width: 1280, height: 720 });
    await shoot('activation');
    assert.deepEqual(problems, []);
  });
});

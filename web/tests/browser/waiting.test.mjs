// Contacts that wait beside the entry line, typed at 20 ms a key on two
// loaded cores (loaded.mjs): a call with a slip put right through its Edit
// button while the next contacts are typed straight on, the contacts handed
// over behind a save that was never acknowledged, contacts that waited on
// one mode while the belt moved to another, contacts that waited seconds,
// and a reload while thirty are being saved. Each is saved once, whole, at
// the second of its own Enter. Screenshots of the waiting panel go to
// KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { contactKeys, savedAsTyped, typeAtPace } from './burst.mjs';
import { eventually, transitionsEnded } from './host.mjs';
import { contact, loadedWorkScreen } from './loaded.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let screen;
let page;
let problems;

before(async () => {
  screen = await loadedWorkScreen();
  ({ page, problems } = screen);
});

after(async () => {
  await screen?.stop();
});

const line = () => screen.line();
const waiting = () => screen.waiting();
const callInput = () => line().locator('.call-input');
const SAVED = { timeout: 90_000 };

// The keys of `contacts` typed at 20 ms a key, and the test's clock before
// the first key and after the last: each contact's Enter lies between.
async function typed(contacts) {
  const before = Date.now();
  await typeAtPace(page, contactKeys(contacts), 20);
  return { before, after: Date.now() };
}

const second = (ms) => Math.floor(ms / 1000);
const iso = (ms) => new Date(ms).toISOString();

// A saved contact starts in the second of its Enter: within the window of
// the test's clock around its keys, to the second.
function assertEnteredWithin(saved, { before, after }) {
  const at = Date.parse(saved.start_utc);
  assert.ok(
    second(before) <= second(at) && second(at) <= second(after),
    `${saved.call} starts ${saved.start_utc}, not within its Enter's ${iso(before)} … ${iso(after)}`,
  );
}

// Waits on the clock until `ms` have passed since `since`.
const clockPast = (since, ms) =>
  eventually(async () => assert.ok(Date.now() - since >= ms, `${Date.now() - since} ms since`), { timeout: ms + 60_000 });

// The belt on 20 m SSB with a readable frequency, as every test begins.
async function beltOnSsb() {
  await page.locator('.belt-vfo select').nth(1).selectOption('SSB');
  await screen.typeFrequency('14.230');
  await line().locator('button.save:not([disabled])').waitFor({ timeout: 60_000 });
}

// The frequency made unreadable: what is entered waits for it.
async function unreadableFrequency() {
  await screen.typeFrequency('14.23014.230');
  await line().getByRole('button', { name: 'Correct the frequency' }).waitFor();
  await callInput().focus();
}

// The frequency mended and Enter on the fresh line: the waiting contacts go.
async function mendFrequency() {
  await screen.typeFrequency('14.230');
  await callInput().focus();
  await page.keyboard.press('Enter');
}

function once(saved, expected) {
  assert.deepEqual(...savedAsTyped(saved, expected));
}

describe('contacts waiting beside the line, typed on two loaded cores', () => {
  // Each slip with its put-right call; at least one in Polish.
  const slips = [
    ['DL7X.B0A', 'en'],
    ['DL7X,B0A', 'pl'],
    ['DL7X-B0A', 'en'],
    ['DL7X B0A', 'en'],
  ];
  for (const [n, [slip, language]] of slips.entries()) {
    test(`a call typed as "${slip}" waits while two more are typed straight on, and put right through its Edit button is saved once at its own Enter (${language})`, async () => {
      if (language !== 'en') await screen.inLanguage(language);
      try {
        await beltOnSsb();
        const fixed = slip.replace(/[^A-Z0-9]/g, '');
        const earlier = await screen.contacts(fixed);
        const next = [contact(`OK${n}SLA`, '57'), contact(`OK${n}SLB`, '55')];
        await callInput().focus();
        const window = await typed([contact(slip, '53'), ...next]);
        await eventually(async () => assert.equal((await screen.contacts(`OK${n}SL`)).length, 2), SAVED);
        const [header, why] =
          language === 'pl'
            ? [`Czeka na zapis: ${slip}.`, 'Znak może mieć tylko litery, cyfry i „/”']
            : [`Waiting to be saved: ${slip}.`, 'A callsign holds only letters, digits and “/”'];
        await eventually(async () => assert.ok((await waiting().innerText()).includes(header), await waiting().innerText()));
        // Listed with what it will be saved with and its own reason.
        const item = await waiting().locator('.waiting-list li').textContent();
        assert.match(item, / UTC · 20m · SSB · 14\.230 MHz/);
        assert.ok(item.includes(why), item);
        assert.equal(await callInput().inputValue(), '');
        // Put right in a later second than its Enter's.
        await clockPast(second(window.after) * 1000, 1000);
        await waiting()
          .getByRole('button', { name: `${language === 'pl' ? 'Popraw' : 'Edit'} ${slip}` })
          .click();
        await eventually(async () => assert.equal(await callInput().inputValue(), slip));
        await page.keyboard.press('ControlOrMeta+a');
        await typeAtPace(page, [...fixed.toLowerCase(), 'Enter'], 20);
        await eventually(async () => assert.equal((await screen.contacts(fixed)).length, earlier.length + 1), SAVED);
        const put = (await screen.contacts(fixed)).filter((q) => !earlier.some((e) => e.start_utc === q.start_utc));
        assert.equal(put.length, 1, JSON.stringify(put));
        once(put, [contact(fixed, '53')]);
        const rest = await screen.contacts(`OK${n}SL`);
        once(rest, next);
        for (const q of [...put, ...rest]) assertEnteredWithin(q, window);
        await waiting().waitFor({ state: 'detached' });
        assert.deepEqual(problems, []);
      } finally {
        if (language !== 'en') await screen.inLanguage('en');
      }
    });
  }

  test('an unacknowledged save waits beside the free line; a call typed at once after its check is a contact of its own, and those handed over behind it are saved whole, each once', async () => {
    await beltOnSsb();
    const first = contact('SP2UNA', '57');
    const behind = [contact('SP2UNB', '55'), contact('SP2UNC', '53', '54')];
    const begun = contact('SP2UND', '52');
    const next = contact('SP2UNE', '56');
    await page.evaluate(() => window.__wire.hold('log_entry', 'interrupt'));
    await callInput().focus();
    await typed([first]);
    await page.waitForFunction(() => !window.__wire.holding('log_entry'));
    // Handed over while the first is under way, and a call begun when the failure comes.
    await typed(behind);
    await typeAtPace(page, [...'sp2u'], 20);
    await page.evaluate(() => window.__wire.release('log_entry'));
    const check = line().getByRole('button', { name: 'Check QSO save' });
    await check.waitFor();
    // The keys typed around the failure stay in the contact they belong to.
    await typeAtPace(page, [...'nd', 'Tab', '5', '2', 'Enter'], 20);
    assert.match(await line().locator('.unsettled').innerText(), /SP2UNA/);
    await eventually(async () =>
      assert.match(
        await waiting().innerText(),
        /Waiting to be saved: SP2UNB, SP2UNC, SP2UND\.[^]*Waits until the previous contact's save is checked\./,
      ),
    );
    assert.deepEqual([await callInput().inputValue(), await callInput().isDisabled()], ['', false]);
    await check.click();
    await typed([next]);
    await eventually(async () => assert.equal((await screen.contacts('SP2UN')).length, 5), SAVED);
    once(await screen.contacts('SP2UN'), [first, ...behind, begun, next]);
    await waiting().waitFor({ state: 'detached' });
    assert.equal(await line().locator('.unsettled').count(), 0);
    assert.deepEqual(problems, []);
  });

  test('contacts that waited on SSB for a frequency are saved as SSB on the mended frequency after the belt moved to CW, with their own reports', async () => {
    await beltOnSsb();
    await unreadableFrequency();
    const ssb = [contact('SP3SSA', '57'), contact('SP3SSB', '55', '56')];
    const window = await typed(ssb);
    await eventually(async () => assert.match(await waiting().innerText(), /Waiting to be saved: SP3SSA, SP3SSB\./));
    await screen.typeFrequency('7.050');
    await page.locator('.belt-vfo select').nth(1).selectOption('CW');
    await eventually(async () => {
      const items = await waiting().locator('.waiting-list li').allInnerTexts();
      assert.equal(items.length, 2);
      for (const item of items) assert.match(item, / · 40m · SSB · 7\.050 MHz/);
    });
    await callInput().focus();
    await page.keyboard.press('Enter');
    await eventually(async () => assert.equal((await screen.contacts('SP3SS')).length, 2), SAVED);
    const saved = await screen.contacts('SP3SS');
    once(saved, ssb);
    for (const q of saved) {
      assert.deepEqual([q.mode, q.band, q.frequency_hz], ['SSB', '40m', 7_050_000], q.call);
      assertEnteredWithin(q, window);
    }
    await waiting().waitFor({ state: 'detached' });
    assert.deepEqual(problems, []);
  });

  test('a contact taken back by Edit and contacts that waited 3 s and 12 s are saved at the second of their own Enter', async () => {
    await beltOnSsb();
    await unreadableFrequency();
    const long = contact('SP4WTA', '57');
    const edited = contact('SP4WTB', '58');
    const short = contact('SP4WTC', '55', '56');
    const longWindow = await typed([long]);
    const editedWindow = await typed([edited]);
    await eventually(async () => assert.match(await waiting().innerText(), /Waiting to be saved: SP4WTA, SP4WTB\./));
    await clockPast(longWindow.after, 9_000);
    const shortWindow = await typed([short]);
    await eventually(async () => assert.match(await waiting().innerText(), /Waiting to be saved: SP4WTA, SP4WTB, SP4WTC\./));
    // Taken back seconds after its Enter, its sent report typed anew: it waits again.
    await waiting().getByRole('button', { name: 'Edit SP4WTB' }).click();
    await eventually(async () => assert.equal(await callInput().inputValue(), 'SP4WTB'));
    await typeAtPace(page, ['Tab', '5', '3', 'Enter'], 20);
    await eventually(async () => assert.match(await waiting().innerText(), /Waiting to be saved: SP4WTA, SP4WTB, SP4WTC\./));
    await clockPast(longWindow.after, 12_000);
    await clockPast(shortWindow.after, 3_000);
    await mendFrequency();
    await eventually(async () => assert.equal((await screen.contacts('SP4WT')).length, 3), SAVED);
    const saved = await screen.contacts('SP4WT');
    once(saved, [long, { ...edited, rst_sent: '53' }, short]);
    const windows = { SP4WTA: longWindow, SP4WTB: editedWindow, SP4WTC: shortWindow };
    for (const q of saved) assertEnteredWithin(q, windows[q.call]);
    await waiting().waitFor({ state: 'detached' });
    assert.deepEqual(problems, []);
  });

  // The page reloaded while one of the thirty is under way: held before
  // the back end has it, or after it has saved it with the answer not yet back.
  for (const [hold, when] of [
    ['gate', 'before the back end has it'],
    ['release', 'after the back end saved it, its answer not yet back'],
  ]) {
    test(`a reload while thirty waiting contacts are saved, one of them ${when}, saves each once at its own Enter, in their typed order`, async () => {
      const prefix = hold === 'gate' ? 'SP5G' : 'SP5R';
      await beltOnSsb();
      await unreadableFrequency();
      const thirty = Array.from({ length: 30 }, (_, n) =>
        contact(`${prefix}${String.fromCharCode(65 + (n % 26))}${n < 26 ? '' : 'X'}`, n % 3 === 1 ? `5${n % 10}` : '59', n % 5 === 2 ? '55' : '59'),
      );
      const windows = [];
      for (const c of thirty) windows.push(await typed([c]));
      await eventually(async () => assert.equal(await waiting().locator('.waiting-list li').count(), 30), SAVED);
      // The eighth is held; seven are saved before it, and with 'release' the eighth too.
      await page.evaluate((h) => window.__wire.hold('log_entry', h, 7), hold);
      await mendFrequency();
      await page.waitForFunction(() => !window.__wire.holding('log_entry'), null, SAVED);
      await eventually(async () => assert.equal((await screen.contacts(prefix)).length, hold === 'gate' ? 7 : 8), SAVED);
      await page.reload();
      await line().locator('button.save:not([disabled]), .unsettled button').first().waitFor({ timeout: 60_000 });
      const check = line().getByRole('button', { name: 'Check QSO save' });
      if (await check.count()) await check.click();
      else {
        await callInput().focus();
        await page.keyboard.press('Enter');
      }
      await eventually(async () => assert.equal((await screen.contacts(prefix)).length, 30), SAVED);
      const saved = await screen.contacts(prefix);
      once(saved, thirty);
      const byCall = new Map(saved.map((q) => [q.call, q]));
      thirty.forEach((c, n) => assertEnteredWithin(byCall.get(c.call), windows[n]));
      // The log in its time order lists them as typed; contacts of one second have no order of their own.
      assert.deepEqual(
        saved.map((q) => q.start_utc),
        thirty.map((c) => byCall.get(c.call).start_utc),
        `typed ${thirty.map((c) => c.call)}, in the log ${saved.map((q) => q.call)}`,
      );
      await waiting().waitFor({ state: 'detached' });
      assert.deepEqual(problems, []);
    });
  }

  // A refused call and contacts waiting for a frequency, one of them taken back, one line set aside.
  test('screenshots of the waiting panel', { skip: !shots }, async () => {
    // Each language from a line with nothing waiting.
    const fresh = async (language) => {
      await page.evaluate((l) => {
        for (const key of Object.keys(localStorage)) if (key.startsWith('korvale.desktop.draft.')) localStorage.removeItem(key);
        localStorage.setItem('korvale.language', l);
        localStorage.setItem('korvale.seenVersion', '999.0.0');
      }, language);
      await page.reload();
    };
    const viewport = page.viewportSize();
    await page.setViewportSize({ width: 1280, height: 1000 });
    for (const language of ['en', 'pl']) {
      await fresh(language);
      await line().locator('button.save:not([disabled])').waitFor({ timeout: 60_000 });
      await beltOnSsb();
      await screen.typeFrequency('14.23014.230');
      await line().locator('button.save[disabled]').waitFor();
      await callInput().focus();
      const frequency = ['SP6FRA', 'SP6FRB', 'SP6FRC', 'SP6FRD', 'SP6FRE', 'SP6FRF'].map((c, n) => contact(c, `5${n + 3}`));
      await typed([contact('SP6X.ABC', '53'), ...frequency, contact('SP6FRG', '57', '56')]);
      await typeAtPace(page, [...'sp6hld'], 20);
      await waiting()
        .getByRole('button', { name: `${language === 'pl' ? 'Popraw' : 'Edit'} SP6FRG` })
        .click();
      await line().locator('.held').waitFor();
      // The click scrolled the list to the one it took back.
      await waiting()
        .locator('.waiting-list')
        .evaluate((list) => (list.scrollTop = 0));
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `work-waiting-${language}-${scheme}.png`), fullPage: true });
        await line().screenshot({ path: join(shots, `work-waiting-line-${language}-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
    }
    // An unacknowledged save beside a line typed on.
    for (const language of ['en', 'pl']) {
      await fresh(language);
      await line().locator('button.save:not([disabled])').waitFor({ timeout: 60_000 });
      await beltOnSsb();
      await page.evaluate(() => window.__wire.hold('log_entry', 'interrupt'));
      await callInput().focus();
      await typed([contact('SP6UNA', '57')]);
      await page.waitForFunction(() => !window.__wire.holding('log_entry'));
      await page.evaluate(() => window.__wire.release('log_entry'));
      const check = line().locator('.unsettled button');
      await check.waitFor();
      await typed([contact('SP6UNB', '55')]);
      await typeAtPace(page, [...'sp6unc'], 20);
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await line().screenshot({ path: join(shots, `work-unsettled-line-${language}-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
      await check.click();
      // Both saved, the second's answer in too, before the next reload.
      await page.waitForFunction(() => !Object.keys(localStorage).some((k) => k.startsWith('korvale.desktop.pending.')), null, SAVED);
      await waiting().waitFor({ state: 'detached', ...SAVED });
    }
    await page.setViewportSize(viewport);
    await fresh('en');
    await line().locator('button.save:not([disabled])').waitFor({ timeout: 60_000 });
  });
});

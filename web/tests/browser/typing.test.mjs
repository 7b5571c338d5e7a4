// The work screen typed at an operator's speed on a loaded machine: the page
// and the back end share two processor cores with two busy loops, and twenty
// contacts are typed straight on, calls, Tabs to the reports and Enter,
// without waiting for the saves. Every contact read back from the back end
// must be the one typed, and the page must say no error meanwhile.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, describe, test } from 'node:test';

import { burst, contactKeys, savedAsTyped, typeAtPace } from './burst.mjs';
import { eventually, freeTcpPort } from './host.mjs';
import { CORES, contact, loadedWorkScreen } from './loaded.mjs';

let screen;
let page;
let problems;
const daemons = [];

before(async () => {
  screen = await loadedWorkScreen();
  ({ page, problems } = screen);
});

after(async () => {
  for (const d of daemons) d.kill();
  await screen?.stop();
});

const request = (r) => screen.request(r);
const total = () => screen.total();
const contacts = (query) => screen.contacts(query);
const line = () => screen.line();
const waiting = () => screen.waiting();
const typeFrequency = (text) => screen.typeFrequency(text);

describe('the work screen typed on two loaded cores', () => {
  for (const [delay, prefix] of [
    [20, 'SP'],
    [5, 'SQ'],
  ]) {
    test(`twenty contacts at ${delay} ms a key are saved exactly as typed, with no error on the page`, async () => {
      await page.locator('form.entry-line button.save:not([disabled])').waitFor({ timeout: 60_000 });
      await page.locator('form.entry-line .call-input').focus();
      const { keys, expected } = burst(prefix);
      await typeAtPace(page, keys, delay);
      await eventually(async () => assert.equal((await contacts(prefix)).length, 20), { timeout: 90_000 });
      assert.deepEqual(...savedAsTyped(await contacts(prefix), expected));
      await eventually(async () => assert.equal(await page.locator('form.entry-line .call-input').inputValue(), ''));
      assert.deepEqual(problems, []);
    });
  }

  test('contacts typed on while the save is refused wait whole, said with why, and are saved once each when the frequency is corrected', async () => {
    await line().locator('button.save:not([disabled])').waitFor({ timeout: 60_000 });
    const before = await total();
    const unreadable = [contact('SW1A', '57'), contact('SW2B'), contact('SW3C', '55', '56')];
    const refused = [contact('SW4D', '58'), contact('SW5E', '53', '54')];
    await page.locator('.belt-frequency input').fill('14.22014.230');
    await line().getByRole('button', { name: 'Correct the frequency' }).waitFor();
    await line().locator('.call-input').focus();
    await typeAtPace(page, contactKeys(unreadable), 20);
    await eventually(async () => assert.match(await waiting().innerText(), /Waiting to be saved: SW1A, SW2B, SW3C\./));
    assert.match(await waiting().innerText(), /Enter the frequency in MHz/);
    // a frequency the back end refuses, told in which unit it was typed
    await typeFrequency('2000000');
    assert.equal(await page.locator('.belt-frequency input').inputValue(), '2000000');
    await line().locator('.call-input').focus();
    await typeAtPace(page, contactKeys(refused), 20);
    await eventually(async () => assert.match(await waiting().innerText(), /Waiting to be saved: SW1A, SW2B, SW3C, SW4D, SW5E\./));
    assert.match(await waiting().innerText(), /Invalid frequency\. 2000000 is a number in Hz, not in MHz: type 2\.000\./);
    assert.deepEqual([await line().locator('.call-input').inputValue(), await total()], ['', before]);
    await typeFrequency('14.230');
    await line().locator('.call-input').focus();
    await page.keyboard.press('Enter');
    await eventually(async () => assert.equal(await total(), before + 5), { timeout: 90_000 });
    assert.deepEqual(...savedAsTyped(await contacts('SW'), [...unreadable, ...refused]));
    await waiting().waitFor({ state: 'detached' });
    assert.deepEqual(problems, []);
  });

  test('a contact the back end refuses while the next is typed waits, said in Polish, and the next keys stay in their own contact', async () => {
    await page.evaluate(() => localStorage.setItem('korvale.language', 'pl'));
    await page.reload();
    try {
      await line().locator('button.save:not([disabled])').waitFor({ timeout: 60_000 });
      const before = await total();
      const first = contact('SP7RFA', '57');
      const next = contact('SP7RFB', '55');
      // The back end sees the first contact only after its station settings changed under the page.
      await page.evaluate(() => window.__wire.hold('log_entry', 'gate'));
      await line().locator('.call-input').focus();
      await typeAtPace(page, contactKeys([first]), 20);
      await page.waitForFunction(() => !window.__wire.holding('log_entry'));
      const snapshot = await request({ command: 'snapshot' });
      await request({ command: 'set_operating', operating: { ...snapshot.operating, tx_pwr: '77' } });
      await page.evaluate(() => window.__wire.release('log_entry'));
      await typeAtPace(page, contactKeys([next]).slice(0, -1), 20);
      await eventually(async () =>
        assert.match(await waiting().textContent(), /Czeka na zapis: SP7RFA\.[^]*SP7RFA[^]* — Ustawienia stacji zmieniły się przed zapisem/),
      );
      const sent = line().getByRole('textbox', { name: 'Raport wysłany' });
      assert.deepEqual([await line().locator('.call-input').inputValue(), await sent.inputValue()], ['SP7RFB', '55']);
      // once the page has the settings the back end holds, Enter saves both
      await eventually(async () => assert.equal(await page.getByRole('textbox', { name: 'Moc' }).inputValue(), '77'));
      await sent.press('Enter');
      await eventually(async () => assert.equal(await total(), before + 2), { timeout: 90_000 });
      assert.deepEqual(...savedAsTyped(await contacts('SP7RF'), [first, next]));
      assert.deepEqual(problems, []);
    } finally {
      await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
      await page.reload();
    }
  });

  test('Clear clears on its second click just after the radio connects, and stays clear', async () => {
    const port = await freeTcpPort();
    daemons.push(spawn('taskset', ['-c', CORES, 'rigctld', '-m', '1', '-T', '127.0.0.1', '-t', String(port)], { stdio: 'ignore' }));
    const snapshot = await request({ command: 'snapshot' });
    await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: true, host: '127.0.0.1', port } });
    const call = page.locator('form.entry-line .call-input');
    try {
      for (let round = 0; round < 3; round++) {
        await page.locator('.rig-link.ok').waitFor({ timeout: 60_000 });
        await call.fill(`DL${round}CLR`);
        await page.getByRole('button', { name: 'Clear', exact: true }).click();
        await page.getByRole('button', { name: 'Clear? Click again' }).click();
        await eventually(async () => assert.equal(await call.inputValue(), ''));
        assert.equal(await page.getByRole('button', { name: 'Clear? Click again' }).count(), 0);
        // The radio is connected anew for the next round.
        await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: false } });
        await page.locator('.rig-link.ok').waitFor({ state: 'detached', timeout: 60_000 });
        await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: true, host: '127.0.0.1', port } });
      }
      assert.deepEqual(problems, []);
    } finally {
      await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: false } });
    }
  });
});

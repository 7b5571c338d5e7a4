// The devices screen in Chromium against two real back ends on this
// computer: "Shack" holds the logbook, "Field laptop" is set up to join it.
// Both hosts listen on loopback only; pairing finds the host through the
// probe that every search also sends to 127.0.0.1.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { DISCOVERY_TARGET, logbookRequest, startHost, transitionsEnded } from './host.mjs';
import { installWire } from './wire.mjs';

// Set to a folder to keep screenshots of the screen in both themes and languages.
const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const hosts = [];
const problems = [];

// A host with its own data folder and one page on it, in English.
async function openHost(options) {
  const host = await startHost(options);
  hosts.push(host);
  await host.context.addInitScript(installWire);
  await host.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
  const page = await host.context.newPage();
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.emulateMedia({ colorScheme: 'light' });
  await page.goto(host.url);
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await page.reload();
  await page.getByRole('heading', { name: 'Welcome to korvale' }).waitFor();
  return { host, page };
}

// The computer that creates the logbook "Personal"; the other host's
// search probes the address its discovery listens on.
async function openShack() {
  const { host, page } = await openHost({ discovery: { bind: DISCOVERY_TARGET } });
  await page.getByRole('textbox', { name: /This computer's name/ }).fill('Shack');
  await page.getByRole('button', { name: 'Create log' }).click();
  await page.getByRole('button', { name: 'Log: Personal' }).waitFor();
  const logbook = await page.evaluate(() => window.__KORVALE_HOST__.invoke('logbooks').then((list) => list.find((l) => l.active).id));
  await page.getByRole('button', { name: 'Devices' }).click();
  await page.locator('.app-shell[data-screen="devices"]').waitFor();
  return { host, page, logbook };
}

// The computer prepared to join: it lands on the joiner's pairing panel.
async function openFieldLaptop() {
  const { host, page } = await openHost();
  await page.getByRole('radio', { name: /I am adding this computer/ }).check();
  await page.getByRole('textbox', { name: /This computer's name/ }).fill('Field laptop');
  await page.getByRole('button', { name: 'Get ready to pair' }).click();
  await page.getByRole('heading', { name: 'Join a log' }).waitFor();
  return { host, page };
}

beforeEach(() => {
  problems.length = 0;
});

afterEach(async () => {
  for (const host of hosts.splice(0)) await host.stop();
});

const axeBoth = axeInBothThemes;

// The screen as it stands in both languages and themes; what the back end
// holds survives the reload that a language change needs, `reopen` opens
// again what the page alone held (a disclosure, a confirmation).
async function shoot(page, name, { reopen } = {}) {
  if (!shots) return;
  const screen = await page.getAttribute('.app-shell', 'data-screen');
  const again = async () => {
    await page.evaluate((s) => sessionStorage.setItem('korvale.language.reopen', s), screen);
    await page.reload();
    await page.locator(`.app-shell[data-screen="${screen}"]`).waitFor();
  };
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await again();
    await page.locator('.opening').waitFor({ state: 'detached' });
    await reopen?.(language);
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await transitionsEnded(page);
      await page.screenshot({ path: join(shots, `${name}-${language}-${scheme}.png`), fullPage: true });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await again();
  await reopen?.('en');
}

const snapshotOf = async (page) => {
  const logbook = await page.evaluate(() => window.__KORVALE_HOST__.invoke('logbooks').then((l) => l.find((e) => e.active).id));
  const { value, error } = await logbookRequest(page, logbook, { command: 'snapshot' });
  assert.equal(error, undefined);
  return value;
};

// Waits for `locator`; when it does not come, fails with the page's alerts
// and the back end's view of the devices beside the timeout, so that a
// failure on a loaded machine says what the screen was left showing.
async function waitOrExplain(page, locator) {
  try {
    await locator.waitFor();
  } catch (e) {
    const alerts = await page
      .getByRole('alert')
      .allInnerTexts()
      .catch((x) => [String(x)]);
    const devices = await snapshotOf(page).then(
      (s) => s.devices.map((d) => ({ name: d.device.name, revoked: d.revoked, sync: d.sync })),
      (x) => String(x),
    );
    throw new Error(`${e.message}\nalerts: ${JSON.stringify(alerts)}\ndevices: ${JSON.stringify(devices)}`);
  }
}

// Code pairing from both sides: the joiner finds the host, sends the code,
// and the host's operator admits it.
async function pairByCode(shack, laptop) {
  await shack.page.getByRole('button', { name: 'Show pairing code' }).click();
  const code = (await shack.page.getByRole('group', { name: 'Pairing code' }).textContent()).trim();
  assert.match(code, /^\d{8}$/);
  const chosen = laptop.page.getByRole('combobox', { name: 'Computer with the log' });
  await chosen.locator('option', { hasText: 'Shack' }).waitFor({ state: 'attached' });
  await chosen.selectOption({ label: 'Shack' });
  await laptop.page.getByRole('textbox', { name: 'Code from the other device' }).fill(code);
  await laptop.page.getByRole('button', { name: 'Connect devices' }).click();
  await shack.page.getByText('entered the correct code and asks for access to the log.').waitFor();
  await laptop.page.getByText('Code accepted. Approve adding this device on the computer that has the log.').waitFor();
  await shack.page.getByRole('button', { name: 'Add this device' }).click();
  await laptop.page.getByRole('button', { name: 'Log: Personal' }).waitFor();
  await shack.page.getByRole('listitem', { name: 'Field laptop' }).waitFor();
}

describe('devices screen', () => {
  test('the list shows this computer, renames it and follows the receiving state', async () => {
    const shack = await openShack();
    const { page } = shack;
    const own = page.getByRole('listitem', { name: 'Shack' });
    await own.waitFor();
    assert.equal(await own.locator('.device-badge').textContent(), 'This device');
    await page.getByText('Devices: 1').waitFor();
    await page.getByText('No other devices added yet').waitFor();
    // A new logbook receives on the local network (the default preferences).
    await page.getByText('Receiving on the local network').waitFor();
    await page.getByRole('button', { name: 'Show pairing code' }).waitFor();
    await axeBoth(page, 'devices');
    await shoot(page, 'devices-host');

    await page.getByRole('button', { name: 'Rename this device' }).click();
    const field = page.getByRole('textbox', { name: "This device's name" });
    assert.equal(await field.evaluate((f) => f === document.activeElement && f.selectionEnd - f.selectionStart === f.value.length), true);
    await field.fill('  Shack PC ');
    await field.press('Enter');
    await page.getByRole('listitem', { name: 'Shack PC' }).waitFor();
    assert.equal((await snapshotOf(page)).device.name, 'Shack PC');
    await page.getByRole('button', { name: 'Rename this device' }).click();
    await field.fill('Something else');
    await field.press('Escape');
    await page.getByRole('listitem', { name: 'Shack PC' }).waitFor();

    const off = await logbookRequest(page, shack.logbook, { command: 'network', lan: false, internet: false });
    assert.equal(off.error, undefined);
    // A reload would start the network again; a focused window reads the snapshot anew.
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.getByText('Receiving off').waitFor();
    // A port of the system's choosing: other hosts on this computer may hold the usual one.
    const on = await logbookRequest(page, shack.logbook, { command: 'listen', port: 0 });
    assert.equal(on.error, undefined);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.getByText('Receiving on the local network').waitFor();
    await page.getByRole('button', { name: 'Network settings' }).click();
    await page.locator('.app-shell[data-screen="settings"]').waitFor();
    assert.deepEqual(problems, []);
  });

  test('the joining computer shows its side of pairing', async () => {
    const { page } = await openFieldLaptop();
    const panel = page.getByRole('region', { name: 'Join a log' });
    assert.match(await panel.textContent(), /This device: Field laptop/);
    await page.getByText('This device is waiting to join the log.').waitFor();
    await panel.getByText('Over the internet', { exact: true }).click();
    const connect = panel.getByRole('button', { name: 'Connect over the internet' });
    const code = panel.getByRole('textbox', { name: 'Pairing code' });
    await code.pressSequentially('1234-56789');
    assert.equal(await code.inputValue(), '12345678');
    assert.equal(await connect.isDisabled(), true);
    await panel.getByRole('textbox', { name: 'Invitation' }).fill('p2p:somewhere');
    assert.equal(await connect.isDisabled(), false);
    await axeBoth(page, 'joining');
    await shoot(page, 'devices-joiner', { reopen: () => page.locator('.pairing-internet summary').click() });
    assert.deepEqual(problems, []);
  });

  test('code pairing on both sides: a wrong code counts, the right one asks, the operator admits', async () => {
    const shack = await openShack();
    const laptop = await openFieldLaptop();
    await shack.page.getByRole('button', { name: 'Show pairing code' }).click();
    const code = (await shack.page.getByRole('group', { name: 'Pairing code' }).textContent()).trim();
    await shack.page.getByText(/^Valid for \d+ min \d+ s more\./).waitFor();
    await axeBoth(shack.page, 'pairing code');
    await shoot(shack.page, 'devices-pairing-code');

    const chosen = laptop.page.getByRole('combobox', { name: 'Computer with the log' });
    await chosen.locator('option', { hasText: 'Shack' }).waitFor({ state: 'attached' });
    await chosen.selectOption({ label: 'Shack' });
    const wrong = code === '00000000' ? '11111111' : '00000000';
    await laptop.page.getByRole('textbox', { name: 'Code from the other device' }).fill(wrong);
    await laptop.page.getByRole('button', { name: 'Connect devices' }).click();
    await laptop.page.locator('.pairing-panel .warning').waitFor();
    // The host counts the wrong code as it refuses it; its snapshot shows it.
    await shack.page.waitForFunction(
      (logbook) =>
        window.__KORVALE_HOST__
          .invoke('desktop_request', { logbook, request: { command: 'snapshot' } })
          .then((s) => s.pairing.attempts_remaining === 4),
      shack.logbook,
      { polling: 100 },
    );

    await laptop.page.getByRole('textbox', { name: 'Code from the other device' }).fill(code);
    await laptop.page.getByRole('button', { name: 'Connect devices' }).click();
    await shack.page.getByText('entered the correct code and asks for access to the log.').waitFor();
    await laptop.page.getByText('Code accepted. Approve adding this device on the computer that has the log.').waitFor();
    await axeBoth(shack.page, 'pairing question');
    await shoot(shack.page, 'devices-pairing-question');
    await shoot(laptop.page, 'devices-pairing-asking');
    await shack.page.getByRole('button', { name: 'Add this device' }).click();
    await laptop.page.getByRole('button', { name: 'Log: Personal' }).waitFor();
    await shack.page.getByRole('listitem', { name: 'Field laptop' }).waitFor();
    assert.equal((await snapshotOf(laptop.page)).collection.collection, (await snapshotOf(shack.page)).collection.collection);
    assert.deepEqual(problems, []);
  });

  test('the one-time invitation: issued, copied, refused with a wrong fingerprint, joined', async () => {
    const shack = await openShack();
    const laptop = await openFieldLaptop();
    const { error } = await logbookRequest(shack.page, shack.logbook, { command: 'listen', port: 0 });
    assert.equal(error, undefined);
    const hostPanel = shack.page.getByRole('region', { name: 'Add device' });
    await hostPanel.getByText('One-time invitation').click();
    await hostPanel.getByRole('button', { name: 'Issue an invitation' }).click();
    const ticketField = hostPanel.getByRole('textbox', { name: 'Invitation text' });
    await ticketField.waitFor();
    const ticket = await ticketField.inputValue();
    assert.equal(JSON.parse(ticket).protocol !== undefined, true);
    const fingerprint = (await hostPanel.locator('.ticket-issued code').textContent()).trim();
    await hostPanel.getByRole('button', { name: 'Copy the one-time invitation' }).click();
    await hostPanel.getByRole('button', { name: 'Copied' }).waitFor();
    assert.equal(await shack.page.evaluate(() => navigator.clipboard.readText()), ticket);
    await axeBoth(shack.page, 'invitation');

    const joinPanel = laptop.page.getByRole('region', { name: 'Join a log' });
    await joinPanel.getByText('One-time invitation').click();
    await joinPanel.getByRole('textbox', { name: 'Invitation text' }).fill(ticket);
    await joinPanel.getByRole('textbox', { name: 'Log fingerprint' }).fill('not the fingerprint');
    await joinPanel.getByRole('button', { name: 'Join with the invitation' }).click();
    await laptop.page
      .getByRole('alert')
      .getByText(/fingerprint/)
      .waitFor();
    await joinPanel.getByRole('textbox', { name: 'Log fingerprint' }).fill(` ${fingerprint} `);
    await joinPanel.getByRole('button', { name: 'Join with the invitation' }).click();
    await laptop.page.getByRole('button', { name: 'Log: Personal' }).waitFor();
    // The host's list follows the enrolment without a reload.
    await shack.page.getByRole('listitem', { name: 'Field laptop' }).waitFor();
    assert.deepEqual(problems, []);
  });

  test('a paired device is revoked after the confirmation, hidden and shown again', async () => {
    const shack = await openShack();
    const laptop = await openFieldLaptop();
    await pairByCode(shack, laptop);
    const { page } = shack;
    await page.getByText('Devices: 2').waitFor();
    const card = page.getByRole('listitem', { name: 'Field laptop' });
    // By place, not by text: the shots open it again in Polish.
    const confirm = async () => {
      await card.locator('details > summary').click();
      await card.locator('.device-revoke button').click();
    };
    await confirm();
    const question = card.getByRole('group', { name: 'Disconnect device' });
    assert.match(await question.textContent(), /Disconnect the computer Field laptop\?/);
    await axeBoth(page, 'revoke confirmation');
    await shoot(page, 'devices-revoke', { reopen: confirm });
    await question.getByRole('button', { name: 'Yes, disconnect' }).click();
    await waitOrExplain(page, card.getByText('Disconnected · sync off'));
    assert.equal(await question.count(), 0);
    assert.equal((await snapshotOf(page)).devices.find((d) => d.device.name === 'Field laptop').revoked, true);
    await axeBoth(page, 'revoked device');

    await card.getByRole('button', { name: 'Hide from the list' }).click();
    await card.waitFor({ state: 'detached' });
    await page.getByText('Hidden devices (1)').click();
    await shoot(page, 'devices-hidden', { reopen: () => page.locator('.devices-hidden summary').click() });
    await page.getByRole('button', { name: 'Show again' }).click();
    await card.waitFor();
    assert.deepEqual(problems, []);
  });

  test('a disconnected computer lists what never reached the log, in both languages, and promises no retry', async () => {
    const shack = await openShack();
    const laptop = await openFieldLaptop();
    await pairByCode(shack, laptop);
    const { page } = laptop;
    const own = await snapshotOf(page);
    const laptopLog = await page.evaluate(() => window.__KORVALE_HOST__.invoke('logbooks').then((l) => l.find((e) => e.active).id));
    const onLaptop = (r) => logbookRequest(page, laptopLog, r);
    // Off the network, the laptop logs two contacts the shack never gets.
    assert.equal((await onLaptop({ command: 'network', lan: false, internet: false })).error, undefined);
    for (const [call, start_utc] of [
      ['DL2BBB', '2025-05-04T10:05:00Z'],
      ['SP1AAA', '2025-05-04T10:00:00Z'],
    ]) {
      const qso = {
        station_callsign: 'SP5ME',
        call,
        operator: 'SP5ME',
        start_utc,
        band: '20m',
        mode: 'CW',
        frequency_hz: 14_030_000,
        references: [],
        comment: '',
      };
      assert.equal((await onLaptop({ command: 'save', qso, expected_heads: [], restore: false })).error, undefined);
    }
    const revoked = await logbookRequest(shack.page, shack.logbook, { command: 'revoke', device: own.device.id, name: 'Field laptop' });
    assert.equal(revoked.error, undefined);
    // Back on the network, the laptop's sync learns from the shack that it is out.
    assert.equal((await onLaptop({ command: 'network', lan: true, internet: false })).error, undefined);
    await onLaptop({ command: 'sync' });
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await page.getByRole('button', { name: 'Devices', exact: true }).click();
    const callout = page.locator('.revoked-callout');
    await callout.getByText('Never reached the other computers and will not be sent: 2 contacts.', { exact: false }).waitFor();
    const listed = async () =>
      (await callout.getByRole('list', { name: 'Unsent contacts' }).getByRole('listitem').allInnerTexts()).map((t) => t.trim());
    assert.deepEqual(await listed(), ['SP1AAA · 2025-05-04 10:00 UTC', 'DL2BBB · 2025-05-04 10:05 UTC']);
    const noPromise = async (retry) => {
      const text = await page.locator('.app-shell').innerText();
      assert.equal(text.includes('device revoked'), false, text);
      assert.equal(retry.test(text), false, text);
    };
    await noPromise(/retry|to send\b/i);
    assert.equal(await page.getByRole('listitem', { name: 'Shack' }).locator('.device-badge').innerText(), 'No exchange');
    // As the callout says, the log here no longer shows them.
    const { value: rows } = await onLaptop({ command: 'rows', page: 'active', sort: 'call', limit: 10 });
    assert.deepEqual(
      rows.rows.filter((r) => ['SP1AAA', 'DL2BBB'].includes(r.variants[0].change.qso.call)),
      [],
    );
    await axeBoth(page, 'disconnected computer');
    await shoot(page, 'devices-disconnected');

    await page.evaluate(() => localStorage.setItem('korvale.language', 'pl'));
    await page.evaluate(() => sessionStorage.setItem('korvale.language.reopen', 'devices'));
    await page.reload();
    await callout.getByText('Nie dotarło do innych komputerów i nie zostanie już wysłane: 2 łączności.', { exact: false }).waitFor();
    assert.deepEqual(await page.locator('.revoked-callout .unsent-list li').allInnerTexts(), [
      'SP1AAA · 2025-05-04 10:00 UTC',
      'DL2BBB · 2025-05-04 10:05 UTC',
    ]);
    await noPromise(/ponowimy|do przesłania/i);
    assert.deepEqual(problems, []);
  });

  test('the relay setting is stored trimmed and restored to none', async () => {
    const shack = await openShack();
    const { page } = shack;
    await page.getByRole('button', { name: 'Network settings' }).click();
    await page.locator('.app-shell[data-screen="settings"]').waitFor();
    const section = page.locator('#settings-network');
    const advanced = () => section.locator('summary').click();
    await advanced();
    await section.getByText('none — direct connections only').waitFor();
    await section.getByRole('textbox', { name: 'Relay address' }).fill('  https://relay.example.org:22067/ ');
    await section.getByRole('button', { name: 'Save' }).click();
    await section.getByText('https://relay.example.org:22067/').waitFor();
    assert.equal((await snapshotOf(page)).relay, 'https://relay.example.org:22067/');
    await axeBoth(page, 'relay');
    await shoot(page, 'settings-relay', { reopen: advanced });
    await section.getByRole('button', { name: 'Restore default' }).click();
    await section.getByText('none — direct connections only').waitFor();
    assert.equal((await snapshotOf(page)).relay, null);
    assert.deepEqual(problems, []);
  });
});

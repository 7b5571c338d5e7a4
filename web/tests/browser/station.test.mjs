// The settings screen's station control in Chromium against the real back
// end: WSJT-X is played by datagrams this test sends to the port the page
// chose, on loopback only; the radio and rotator sections answer Hamlib's
// dummy daemons; and the switch that reads a radio takes one click, also
// while the back end is slow to stop a radio that does not answer.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createSocket } from 'node:dgram';
import { mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import {
  createFirstLog,
  eventually,
  freeTcpPort,
  freeUdpPort,
  logbookRequest,
  openPage,
  showScreen,
  startHost,
  steady,
  transitionsEnded,
} from './host.mjs';

// Set to a folder to keep screenshots of the screen in both themes and languages.
const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const problems = [];
let host;
let page;
let logbook;

// A UDP socket on a port the system chose on 127.0.0.1; `exclusive` keeps
// others off it.
async function udpSocket() {
  const socket = createSocket({ type: 'udp4', reuseAddr: false });
  await new Promise((resolve, reject) => {
    socket.once('error', reject);
    socket.bind(0, '127.0.0.1', resolve);
  });
  return socket;
}

// WSJT-X's datagrams: 32-bit big-endian numbers and counted UTF-8 texts.
const u32 = (v) => {
  const b = Buffer.alloc(4);
  b.writeUInt32BE(v);
  return b;
};
const text = (s) => Buffer.concat([u32(Buffer.byteLength(s)), Buffer.from(s, 'utf8')]);
const head = (type, id = 'WSJT-X') => Buffer.concat([u32(0xadbccbda), u32(2), u32(type), text(id)]);
const heartbeat = (version) => Buffer.concat([head(0), u32(3), text(version), text('')]);
const logged = (adif) => Buffer.concat([head(12), text(adif)]);
const field = (name, value) => `<${name}:${Buffer.byteLength(value)}>${value} `;
const contact = (call) =>
  '<adif_ver:5>3.1.0 <programid:6>WSJT-X <eoh>\n' +
  field('call', call) +
  field('gridsquare', 'JO90') +
  field('mode', 'FT8') +
  field('qso_date', '20240501') +
  field('time_on', '101500') +
  field('band', '20m') +
  field('freq', '14.075123') +
  field('station_callsign', 'SP5ABC') +
  '<eor>\n';

async function send(bytes, port) {
  const socket = createSocket('udp4');
  await new Promise((resolve, reject) => socket.send(bytes, port, '127.0.0.1', (e) => (e ? reject(e) : resolve())));
  socket.close();
}

const axeBoth = (where) => axeInBothThemes(page, where);

async function openAdvanced(section) {
  const details = section.locator('details');
  if (!(await details.evaluate((d) => d.open))) await details.locator('summary').click();
  await section.getByRole('textbox').first().waitFor();
}

// The section in both languages and themes; the advanced part opened again
// after each reload.
async function shoot(name) {
  if (!shots) return;
  const section = page.locator('#settings-wsjtx');
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await showScreen(page, 'settings');
    await section.getByRole('switch').waitFor();
    await openAdvanced(section);
    await section.scrollIntoViewIfNeeded();
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await transitionsEnded(page);
      await page.screenshot({ path: join(shots, `${name}-${language}-${scheme}.png`) });
      await section.screenshot({ path: join(shots, `${name}-section-${language}-${scheme}.png`) });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await showScreen(page, 'settings');
}

before(async () => {
  host = await startHost();
  logbook = await createFirstLog(host, problems);
  page = await openPage(host, problems);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await page.reload();
  const operating = (await logbookRequest(page, logbook, { command: 'snapshot' })).value.operating;
  const { error } = await logbookRequest(page, logbook, {
    command: 'set_operating',
    operating: { ...operating, station_callsign: 'SP5ABC', tx_pwr: '100' },
  });
  assert.equal(error, undefined);
  await showScreen(page, 'settings');
});

after(async () => {
  await host?.stop();
  assert.deepEqual(problems, []);
});

describe('digital-mode listener settings', () => {
  test('a port is chosen, the listener switched on, and a heartbeat and a logged contact show', async () => {
    const section = page.locator('#settings-wsjtx');
    await section.getByRole('heading', { name: 'WSJT-X · JTDX · MSHV' }).waitFor();
    await section.getByText('In WSJT-X: Settings → Reporting → UDP Server 127.0.0.1, port 2237.').waitFor();
    await axeBoth('the listener switched off');

    const port = await freeUdpPort();
    await section.getByText('Advanced').click();
    const portField = section.getByRole('textbox', { name: 'UDP port' });
    await portField.fill('1023');
    await portField.press('Enter');
    await section.getByText('Port: a number from 1024 to 65535.').waitFor();
    await portField.fill(String(port));
    await portField.press('Enter');
    await section.getByText(`In WSJT-X: Settings → Reporting → UDP Server 127.0.0.1, port ${port}.`).waitFor();

    await section.getByRole('switch', { name: /Receive contacts from WSJT-X/ }).click();
    await section.getByText('Listening. Waiting to hear from the digital-mode program.').waitFor();

    await send(heartbeat('2.6.1'), port);
    await section.getByText(/^Connected: WSJT-X 2\.6\.1 · last heard /).waitFor();
    await send(logged(contact('SP9XYZ')), port);
    await section.getByText(/Received: 1, last SP9XYZ · 20m · FT8$/).waitFor();
    await send(logged(contact('SP9XYZ')), port);
    await section.getByText(/Received: 1, last SP9XYZ · 20m · FT8 · duplicates skipped: 1$/).waitFor();
    // WSJT-X says when it closes; started again, it is connected again.
    await send(head(6), port);
    await section.getByText(/^WSJT-X closed · last heard .* · Received: 1, last SP9XYZ/).waitFor();
    await send(heartbeat('2.6.1'), port);
    await section.getByText(/^Connected: WSJT-X 2\.6\.1 · last heard .* · duplicates skipped: 1$/).waitFor();

    const snapshot = (await logbookRequest(page, logbook, { command: 'snapshot' })).value;
    assert.equal(snapshot.wsjtx.status.logged, 1);

    await axeBoth('the listener with a contact');
    await shoot('settings-wsjtx');
  });

  test('a port another program holds shows the reason under the switch', async () => {
    const section = page.locator('#settings-wsjtx');
    const holder = await udpSocket();
    const held = holder.address().port;
    await section.getByText(/^Connected: WSJT-X 2\.6\.1 · last heard /).waitFor();
    await openAdvanced(section);
    const portField = section.getByRole('textbox', { name: 'UDP port' });
    await portField.fill(String(held));
    await portField.press('Enter');
    await section
      .getByRole('status')
      .getByText(`cannot listen on UDP port ${held}; another program holds it: Address already in use (os error 98)`)
      .waitFor();
    await axeBoth('the listener that could not start');
    await shoot('settings-wsjtx-held');
    holder.close();

    await section.getByRole('switch', { name: /Receive contacts from WSJT-X/ }).click();
    await page.waitForFunction(() => !document.querySelector('#settings-wsjtx [role="status"]'));
  });
});

// Hamlib's own dummy daemons on ports the system chose, stopped with the test.
function startDaemon(program, port) {
  const child = spawn(program, ['-m', '1', '-T', '127.0.0.1', '-t', String(port)], { stdio: 'ignore' });
  daemons.push(child);
  return child;
}
const daemons = [];

describe('radio and rotator settings against the dummy daemons', () => {
  after(() => {
    for (const d of daemons) d.kill();
  });

  test('the shared radio connection and an external rotctld answer', async () => {
    const rigPort = await freeTcpPort();
    const rotorPort = await freeTcpPort();
    startDaemon('rigctld', rigPort);
    startDaemon('rotctld', rotorPort);
    const snapshot = (await logbookRequest(page, logbook, { command: 'snapshot' })).value;
    let answer = await logbookRequest(page, logbook, {
      command: 'rig',
      preferences: { ...snapshot.rig.preferences, enabled: true, host: '127.0.0.1', port: rigPort },
    });
    assert.equal(answer.error, undefined);
    answer = await logbookRequest(page, logbook, {
      command: 'configure_rotor',
      configuration: { connection: 'external', host: '127.0.0.1', port: rotorPort, min_az: null, max_az: null, launch: null },
    });
    assert.equal(answer.error, undefined);
    answer = await logbookRequest(page, logbook, { command: 'rotor_options', enabled: true });
    assert.equal(answer.error, undefined);

    await showScreen(page, 'settings');
    const radio = page.locator('#settings-rig');
    await radio.getByText(/^✓ Hamlib/).waitFor();
    await radio.getByText(/works · \d+\.\d{3}\.\d{2}/).waitFor({ timeout: 60_000 });
    const rotor = page.locator('#settings-rotor');
    await rotor.getByText(/✓ The rotator answers/).waitFor({ timeout: 60_000 });
    await axeBoth('the radio and rotator sections');
    if (shots) {
      for (const language of ['pl', 'en']) {
        await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
        await showScreen(page, 'settings');
        await page.locator('#settings-rotor .station-status').waitFor();
        for (const scheme of ['light', 'dark']) {
          await page.emulateMedia({ colorScheme: scheme });
          await transitionsEnded(page);
          await radio.screenshot({ path: join(shots, `settings-rig-${language}-${scheme}.png`) });
          await rotor.screenshot({ path: join(shots, `settings-rotor-${language}-${scheme}.png`) });
        }
      }
      await page.emulateMedia({ colorScheme: 'light' });
      await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
    }
  });
});

// Clicks the switch once: it shows the new state at once, keeps it while
// the request runs and after, and the back end took it.
async function clickOnce(toggle, on, taken) {
  await toggle.click();
  assert.equal(await toggle.isChecked(), on, 'the click shows at once');
  await eventually(async () => assert.equal(await taken(), on));
  assert.equal(await steady(() => toggle.isChecked()), on);
}

describe('the switch that reads a radio over CAT', () => {
  // A rigctld that takes the connection and never answers: the radio worker
  // waits out its reads, so stopping it takes a while.
  const held = [];
  const silent = createServer((socket) => held.push(socket));
  before(() => new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve)));
  after(() => {
    for (const s of held) s.destroy();
    silent.close();
  });
  const snapshot = async () => (await logbookRequest(page, logbook, { command: 'snapshot' })).value;
  const request = async (r) => assert.equal((await logbookRequest(page, logbook, r)).error, undefined);

  test('the shared connection to a radio that does not answer goes off and on with one click each', async () => {
    const { rig } = await snapshot();
    await request({ command: 'rig', preferences: { ...rig.preferences, enabled: true, host: '127.0.0.1', port: silent.address().port } });
    await eventually(async () => assert.ok(held.length > 0, 'the radio worker connected'));
    await showScreen(page, 'settings');
    const toggle = page.locator('#settings-rig').getByRole('switch', { name: 'Read Radio over CAT' });
    await eventually(async () => assert.equal(await toggle.isChecked(), true));
    const enabled = async () => !!(await snapshot()).rig.preferences.enabled;
    await clickOnce(toggle, false, enabled);
    await clickOnce(toggle, true, enabled);
    await clickOnce(toggle, false, enabled);
  });

  test('the only radio read through the shared connection goes off with one click', async () => {
    const { operating, rig } = await snapshot();
    await request({ command: 'set_operating', operating: { ...operating, my_rig: 'IC-7300' } });
    await request({ command: 'rig', preferences: { ...rig.preferences, enabled: true, radios: [] } });
    await showScreen(page, 'settings');
    const toggle = page.locator('#settings-rig').getByRole('switch', { name: 'Read IC-7300 over CAT' });
    await eventually(async () => assert.equal(await toggle.isChecked(), true));
    // Read as the row reads it: through the shared connection while no
    // radio has a launch or a network entry of its own.
    const reads = async () => {
      const { rig: now } = await snapshot();
      return !!now.preferences.enabled && (now.preferences.radios ?? []).length === 0 && now.launches.length === 0
        ? true
        : (now.preferences.radios ?? []).some((r) => r.name === 'IC-7300');
    };
    await clickOnce(toggle, false, reads);
    await clickOnce(toggle, true, reads);
  });
});

// The work screen's small texts in Chromium against the back end through
// the loopback host, in both languages. The station belt in a window as
// narrow as a phone's (390 px), with every tile it can show: the profile
// card, the VFO with Hamlib's dummy radio in split, the radio, the antenna
// and the rotator tile; nothing of the belt may stand past the window or be
// cut by a box it sits in. The context of a call names the station once and
// its country in the operator's language, and after a save Enter on the
// empty line asks for the call in place of the confirmation.
// Screenshots go to KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { createConnection } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { createFirstLog, eventually, freeTcpPort, logbookRequest, openPage, startHost, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let host;
let page;
let logbook;
const problems = [];
const daemons = [];

async function request(r) {
  const answer = await logbookRequest(page, logbook, r);
  assert.equal(answer.error, undefined, JSON.stringify(answer.error));
  return answer.value;
}

// One command to a Hamlib daemon through a connection of the test's own,
// answered when the daemon has replied.
async function tell(port, line) {
  await new Promise((resolve, reject) => {
    const socket = createConnection({ host: '127.0.0.1', port }, () => socket.write(`${line}\n`));
    socket.once('data', () => {
      socket.end();
      resolve();
    });
    socket.once('error', reject);
  });
}

async function open(language) {
  await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
  await page.reload();
  await page.locator('form.entry-line button.save:not([disabled])').waitFor();
}

before(async () => {
  host = await startHost();
  logbook = await createFirstLog(host, problems);
  page = await openPage(host, problems);
  const snapshot = await request({ command: 'snapshot' });
  await request({
    command: 'set_operating',
    operating: {
      ...snapshot.operating,
      station_callsign: 'SP5NRW',
      band: '20m',
      mode: 'FT8',
      frequency_hz: 14_074_000,
      my_rig: 'IC-7300',
      tx_pwr: '100',
      my_antenna: 'Dipol 20m',
    },
  });
  const rigPort = await freeTcpPort();
  daemons.push(spawn('rigctld', ['-m', '1', '-T', '127.0.0.1', '-t', String(rigPort)], { stdio: 'ignore' }));
  const rotorPort = await freeTcpPort();
  daemons.push(spawn('rotctld', ['-m', '1', '-T', '127.0.0.1', '-t', String(rotorPort)], { stdio: 'ignore' }));
  await eventually(
    async () => {
      await tell(rigPort, 'F 14074000').catch(() => assert.fail('rigctld not up yet'));
      await tell(rigPort, 'S 1 VFOB');
      await tell(rigPort, 'I 14077500');
    },
    { timeout: 60_000 },
  );
  await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: true, host: '127.0.0.1', port: rigPort } });
  await request({
    command: 'configure_rotor',
    configuration: { connection: 'external', host: '127.0.0.1', port: rotorPort, min_az: null, max_az: null, launch: null },
  });
  await request({ command: 'rotor_options', enabled: true });
});

after(async () => {
  await request({ command: 'rig', preferences: { ...(await request({ command: 'snapshot' })).rig.preferences, enabled: false } }).catch(() => {});
  for (const d of daemons) d.kill();
  await host?.stop();
});

// Inside the page: every drawn element of the belt that stands past the
// window's edges, is cut by a box around it that clips, or holds more text
// than its own box shows.
function beltFaults() {
  const belt = document.querySelector('.station-belt');
  const width = document.documentElement.clientWidth;
  const faults = [];
  const name = (e) =>
    `${e.tagName.toLowerCase()}${e.className && typeof e.className === 'string' ? `.${e.className.trim().split(/\s+/).join('.')}` : ''} ${(
      e.getAttribute('aria-label') ||
      e.textContent ||
      ''
    )
      .trim()
      .slice(0, 30)}`;
  if (document.documentElement.scrollWidth > width) faults.push(`the page scrolls sideways: ${document.documentElement.scrollWidth} > ${width}`);
  for (const e of [belt, ...belt.querySelectorAll('*')]) {
    if (!e.checkVisibility({ visibilityProperty: true }) || (e.closest('svg') !== null && e.tagName !== 'svg')) continue;
    const r = e.getBoundingClientRect();
    if (!r.width || !r.height) continue;
    if (r.left < -0.5 || r.right > width + 0.5)
      faults.push(`${name(e)} stands past the window: ${Math.round(r.left)}..${Math.round(r.right)} of ${width}`);
    for (let a = e.parentElement; a && a !== document.body; a = a.parentElement) {
      if (getComputedStyle(a).overflowX === 'visible') continue;
      const box = a.getBoundingClientRect();
      if (r.left < box.left - 0.5 || r.right > box.right + 0.5) faults.push(`${name(e)} is cut by ${name(a)}`);
    }
    const style = getComputedStyle(e);
    const clips = style.overflowX !== 'visible' || e instanceof HTMLInputElement;
    if (clips && e.scrollWidth > e.clientWidth + 1) faults.push(`${name(e)} holds more than it shows: ${e.scrollWidth} > ${e.clientWidth}`);
    // The equipment's selects are arrows beside their inputs, their text pushed out on purpose.
    if (e instanceof HTMLSelectElement && !e.closest('.equipment-combo')) {
      const canvas = document.createElement('canvas').getContext('2d');
      canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const text = e.selectedOptions[0]?.textContent ?? '';
      const room = e.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      if (Math.ceil(canvas.measureText(text).width) > room) faults.push(`${name(e)} cuts its choice "${text}"`);
    }
  }
  return faults;
}

describe('the belt at 390 px', () => {
  test('every tile, the split transmit frequency among them, stands whole inside the window in both languages', async () => {
    await page.setViewportSize({ width: 390, height: 844 });
    for (const language of ['pl', 'en']) {
      await open(language);
      await page.locator('.station-belt .belt.with-rotor').waitFor({ timeout: 60_000 });
      await page.locator('.station-belt .split', { hasText: 'TX 14.077.50' }).waitFor({ timeout: 60_000 });
      await transitionsEnded(page);
      for (const scheme of shots ? ['light', 'dark'] : []) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `narrow-belt-${language}-${scheme}.png`) });
        await page.screenshot({ path: join(shots, `narrow-belt-${language}-${scheme}-whole.png`), fullPage: true });
      }
      await page.emulateMedia({ colorScheme: 'light' });
      await transitionsEnded(page);
      assert.deepEqual(await page.evaluate(beltFaults), [], `the belt at 390 px in ${language}`);
    }
    await page.setViewportSize({ width: 1280, height: 720 });
    assert.deepEqual(problems, []);
  });
});

describe('the context and the entry line', () => {
  const texts = {
    pl: { call: 'DL1PL', country: 'Niemcy', saved: '✓ Zapisano DL1PL', ask: 'Wpisz znak korespondenta.' },
    en: { call: 'DL1EN', country: 'Germany', saved: '✓ Saved DL1EN', ask: "Type the other station's call." },
  };
  test('a call never worked shows once with its country, and the prompt for the next call stands alone', async () => {
    await page.setViewportSize({ width: 1280, height: 800 });
    for (const language of ['pl', 'en']) {
      const t = texts[language];
      await open(language);
      const callField = page.locator('form.entry-line .call-input');
      await callField.fill(t.call);
      const context = page.locator('.contact-context');
      await context.locator('.context-place', { hasText: t.country }).waitFor();
      const head = await context.locator('.context-head, .context-name, .context-place').allInnerTexts();
      assert.deepEqual(
        head.map((line) => line.trim().split(' · ')[0]),
        [t.call, t.country],
        `the context head in ${language}`,
      );
      await shoot(`context-${language}`);
      await callField.press('Enter');
      const saved = page.locator('form.entry-line .saved');
      await saved.getByText(t.saved).waitFor();
      await page.locator('form.entry-line button.save:not([disabled])').waitFor();
      await callField.press('Enter');
      await page.locator('form.entry-line').getByRole('alert').getByText(t.ask).waitFor();
      assert.equal(await saved.innerText(), '', `the confirmation beside the prompt in ${language}`);
      await shoot(`prompt-${language}`);
    }
    assert.deepEqual(problems, []);
  });
});

async function shoot(name) {
  for (const scheme of shots ? ['light', 'dark'] : []) {
    await page.emulateMedia({ colorScheme: scheme });
    await transitionsEnded(page);
    await page.screenshot({ path: join(shots, `worktexts-${name}-${scheme}.png`) });
  }
  await page.emulateMedia({ colorScheme: 'light' });
}

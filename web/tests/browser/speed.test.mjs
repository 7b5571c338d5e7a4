// The work screen at an operator's speed and in its corners, in Chromium
// against the back end through the loopback host: twenty contacts typed
// straight on at 20 ms a key across Enter and Tab, each call saved exactly
// as typed; Clear while Hamlib's dummy radio is read; a date far ahead that
// waits for a confirmation; the entry's own texts for an empty call and an
// incomplete locator; and the belt at twice the font size.
// Screenshots go to KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';

import { burst, savedAsTyped, typeAtPace } from './burst.mjs';
import { createFirstLog, eventually, freeTcpPort, logbookRequest, openPage, startHost, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let host;
let page;
let logbook;
const problems = [];
const daemons = [];

before(async () => {
  host = await startHost();
  logbook = await createFirstLog(host, problems);
  page = await openPage(host, problems);
  const snapshot = await request({ command: 'snapshot' });
  await request({
    command: 'set_operating',
    operating: { ...snapshot.operating, station_callsign: 'SP5FST', band: '20m', mode: 'SSB', frequency_hz: 14_200_000 },
  });
});

after(async () => {
  for (const d of daemons) d.kill();
  await host?.stop();
});

beforeEach(async () => {
  await page.evaluate(() => {
    for (const key of Object.keys(localStorage)) if (key.startsWith('korvale.desktop.')) localStorage.removeItem(key);
  });
  await open('en');
});

async function request(r) {
  const answer = await logbookRequest(page ?? (await openPage(host, problems)), logbook, r);
  assert.equal(answer.error, undefined, JSON.stringify(answer.error));
  return answer.value;
}

async function open(language) {
  await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
  await page.reload();
  await page.locator('form.entry-line button.save:not([disabled])').waitFor();
  await page.waitForFunction(() => document.activeElement?.classList.contains('call-input'));
}

const callField = () => page.locator('form.entry-line .call-input');

async function shoot(name, reopen = async () => {}) {
  if (!shots) return;
  for (const language of ['pl', 'en']) {
    await open(language);
    await reopen(language);
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await transitionsEnded(page);
      await page.screenshot({ path: join(shots, `speed-${name}-${language}-${scheme}.png`) });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await open('en');
}

// Tunes the dummy radio as its knob would, through a connection of the test's own.
async function tuneDaemon(port, hz) {
  const { createConnection } = await import('node:net');
  await new Promise((resolve, reject) => {
    const socket = createConnection({ host: '127.0.0.1', port }, () => socket.write(`F ${hz}\n`));
    socket.once('data', () => {
      socket.end();
      resolve();
    });
    socket.once('error', reject);
  });
}

async function contacts(query) {
  const rows = await request({ command: 'rows', page: 'active', query, sort: 'time', descending: false, offset: 0, limit: 100 });
  return rows.rows.map((r) => r.variants[0].change.qso);
}

describe('the work screen at speed', () => {
  test('twenty contacts typed at 20 ms a key across Enter and Tab are saved exactly as typed', async () => {
    const { keys, expected } = burst('SP');
    await typeAtPace(page, keys, 20);
    await eventually(async () => assert.equal((await contacts('SP')).length, 20), { timeout: 60_000 });
    assert.deepEqual(...savedAsTyped(await contacts('SP'), expected));
    // nothing went elsewhere: the page is still on the work screen, the entry empty
    assert.equal(await page.locator('.app-shell').getAttribute('data-screen'), 'praca');
    assert.equal(await callField().inputValue(), '');
    assert.deepEqual(problems, []);
  });

  test('Clear clears on its second click while the radio is read and moves', async () => {
    const port = await freeTcpPort();
    daemons.push(spawn('rigctld', ['-m', '1', '-T', '127.0.0.1', '-t', String(port)], { stdio: 'ignore' }));
    const snapshot = await request({ command: 'snapshot' });
    await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: true, host: '127.0.0.1', port } });
    try {
      await page.locator('.rig-link.ok').waitFor({ timeout: 60_000 });
      await callField().fill('DL1CLR');
      await page.getByRole('button', { name: 'Clear', exact: true }).click();
      const armed = page.getByRole('button', { name: 'Clear? Click again' });
      await armed.waitFor();
      // The radio moves between the two clicks, as a knob turned would.
      await tuneDaemon(port, 14_101_000);
      await page.locator('.belt-frequency input[value^="14.101"]').waitFor({ timeout: 30_000 });
      await armed.click();
      assert.equal(await callField().inputValue(), '');
    } finally {
      await request({ command: 'rig', preferences: { ...snapshot.rig.preferences, enabled: false } });
    }
  });

  test('a date far ahead is marked and waits for the operator; an empty call is said in its field and an incomplete locator beside the line, in Polish', async () => {
    await open('pl');
    const form = page.locator('form.entry-line');
    const waiting = form.locator('.waiting');
    await page.keyboard.press('Enter');
    await form.getByRole('alert').getByText('Wpisz znak korespondenta.').waitFor();
    assert.equal(await callField().getAttribute('aria-invalid'), 'true');
    await callField().fill('DL1FUT');
    const locator = form.locator('.entry-field.locator input');
    await locator.fill('JO9');
    await callField().press('Enter');
    // Handed over whole: it waits with its reason, and the line is free.
    await waiting.getByText('Lokator ma 4, 6 albo 8 znaków, np. JO91, JO91ab albo JO91ab12.').waitFor();
    assert.match(await waiting.innerText(), /Czeka na zapis: DL1FUT\./);
    assert.equal(await callField().inputValue(), '');
    await shoot('locator', async () => {
      await waiting.waitFor();
    });
    await open('pl');
    await waiting.getByRole('button', { name: 'Popraw DL1FUT' }).click();
    await eventually(async () => assert.equal(await callField().inputValue(), 'DL1FUT'));
    await locator.fill('JO91');
    // two years ahead of whatever today is
    const year = new Date().getUTCFullYear() + 2;
    const date = form.locator('.time-field input').first();
    await date.fill(`${year}-12-31`);
    await form.locator('#entry-date-ahead').waitFor();
    await callField().press('Enter');
    await waiting.getByText(new RegExp(`Łączność z datą ${year}-12-31 — ponad dobę po dzisiejszej`)).waitFor();
    assert.equal((await contacts('DL1FUT')).length, 0);
    await shoot('ahead', async () => {
      await waiting.waitFor();
    });
    await open('pl');
    await waiting.getByRole('button', { name: 'Zapisz z tą datą' }).click();
    await eventually(async () => assert.equal((await contacts('DL1FUT')).length, 1));
    assert.equal((await contacts('DL1FUT'))[0].start_utc.slice(0, 10), `${year}-12-31`);
  });

  test('the belt keeps its band and mode readable at twice the font size, at 1280 and 1024 px', async () => {
    // With the rotator tile the belt is at its narrowest.
    const rotorPort = await freeTcpPort();
    daemons.push(spawn('rotctld', ['-m', '1', '-T', '127.0.0.1', '-t', String(rotorPort)], { stdio: 'ignore' }));
    await request({
      command: 'configure_rotor',
      configuration: { connection: 'external', host: '127.0.0.1', port: rotorPort, min_az: null, max_az: null, launch: null },
    });
    await request({ command: 'rotor_options', enabled: true });
    await page.locator('.station-belt .belt.with-rotor').waitFor({ timeout: 60_000 });
    // Text twice as large and boxes as they are, as a text-only zoom draws it.
    await page.addStyleTag({ content: '.station-belt select { font-size: 30px !important; }' });
    for (const width of [1280, 1024]) {
      await page.setViewportSize({ width, height: 800 });
      const cut = await page.locator('.station-belt .belt-vfo select').evaluateAll((selects) => {
        const canvas = document.createElement('canvas').getContext('2d');
        return selects
          .map((select) => {
            const style = getComputedStyle(select);
            canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
            const text = select.selectedOptions[0]?.textContent ?? '';
            const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
            return { text, need: Math.ceil(canvas.measureText(text).width), room };
          })
          .filter((s) => s.need > s.room);
      });
      assert.deepEqual(cut, [], `band or mode cut short at ${width} px`);
      if (shots) await page.screenshot({ path: join(shots, `speed-belt-large-text-${width}.png`) });
    }
    await page.setViewportSize({ width: 1280, height: 720 });
  });
});

// Takes the work screen's entry line from the real window under Xvfb, in
// both languages and themes: contacts waiting while the frequency is refused,
// an incomplete locator said by its field, a date
// far ahead waiting for the operator's word, the belt with its band and
// mode at twice the text size beside the rotator tile, and the release notes. Run by window_shots.sh
// inside xvfb-run, whose server writes its screen to KORVALE_SCREEN (Xvfb -fbdir).
//   node --experimental-websocket window_work_shots.mjs BINARY SCRATCH_FOLDER SHOTS_FOLDER
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';

import { invoke, launchWindow, settled, shootInThemes, sleep } from './inspector.mjs';

const [binary, scratch, shots] = process.argv.slice(2);
const screen = process.env.KORVALE_SCREEN;
if (!binary || !scratch || !shots || !screen) throw new Error('usage: window_work_shots.mjs BINARY SCRATCH SHOTS, with KORVALE_SCREEN');
mkdirSync(shots, { recursive: true });

const freePort = () =>
  new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

// An input of the page typed as React hears it, and the entry line submitted as Enter does.
const fill = (selector, value) =>
  `(() => { const i = document.querySelector(${JSON.stringify(selector)}); Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(i, ${JSON.stringify(value)}); i.dispatchEvent(new Event('input', { bubbles: true })); return true; })()`;
const submit = "(document.querySelector('form.entry-line').requestSubmit(), true)";
// Enter in the Call field as the keyboard gives it, which also holds while the save button is off.
const enter = "(document.querySelector('form.entry-line .call-input').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })), true)";

const rotator = await freePort();
const daemon = spawn('rotctld', ['-m', '1', '-T', '127.0.0.1', '-t', String(rotator)], { stdio: 'ignore' });
const window = await launchWindow(binary, join(scratch, 'data'), { XDG_CONFIG_HOME: join(scratch, 'config'), GTK_USE_PORTAL: '0' });
const { until, evaluate, stop } = window;
const themes = (name) => shootInThemes(window, screen, shots, name);
try {
  await until('Welcome', () => evaluate("!!document.querySelector('.welcome button[type=submit]')"), 120);
  await evaluate("document.querySelector('.welcome button[type=submit]').click(); true");
  await until('the work screen', () => evaluate("!!document.querySelector('.app-shell[data-screen=\"praca\"] .logbook-button')"), 120);
  const logbook = await settled(window, `${invoke('logbooks')}.then((list) => list.find((l) => l.active).id)`);
  const request = (r) => settled(window, invoke('desktop_request', { logbook, request: r }));
  const snapshot = await request({ command: 'snapshot' });
  await request({ command: 'set_operating', operating: { ...snapshot.operating, station_callsign: 'SP5ME', band: '20m', mode: 'SSB', frequency_hz: 14_200_000 } });
  await request({
    command: 'configure_rotor',
    configuration: { connection: 'external', host: '127.0.0.1', port: rotator, min_az: null, max_az: null, launch: null },
  });
  await request({ command: 'rotor_options', enabled: true });
  const year = new Date().getUTCFullYear() + 2;
  for (const language of ['pl', 'en']) {
    // Each language starts from a clean line: the last one's draft holds a date far ahead.
    await evaluate(
      `Object.keys(localStorage).filter((k) => k.startsWith('korvale.desktop.draft.')).forEach((k) => localStorage.removeItem(k)); localStorage.setItem('korvale.language', '${language}'); localStorage.setItem('korvale.seenVersion', '999.0.0'); location.reload(); true`,
    );
    await sleep(1000);
    await until(`the entry line in ${language}`, () =>
      evaluate(`document.documentElement.lang === '${language}' && !!document.querySelector('form.entry-line button.save:not([disabled])')`), 120);
    // Contacts handed over while the belt holds a frequency the back end
    // refuses wait beside the line, said with why; the next one is typed.
    await evaluate(fill('.belt-frequency input', '2000000'));
    await evaluate(fill('form.entry-line .call-input', 'DL7BFA'));
    await evaluate(enter);
    await evaluate(fill('form.entry-line .call-input', 'DL7BFB'));
    await until('the contact waiting', () => evaluate("!!document.querySelector('form.entry-line .waiting')"));
    await themes(`window-work-waiting-${language}`);
    await evaluate(fill('.belt-frequency input', '14.200'));
    await evaluate(submit);
    await until('the waiting contacts saved', () => evaluate("!document.querySelector('form.entry-line .waiting')"), 60);
    await evaluate(fill('form.entry-line .call-input', 'DL1FUT'));
    await evaluate(fill('form.entry-line .entry-field.locator input', 'JO9'));
    await evaluate(submit);
    // It waits with its reason; taken back, mended and dated ahead, it waits for the word on its date.
    await until('the contact waiting for its locator', () => evaluate("!!document.querySelector('form.entry-line .waiting-list li .why')"));
    await themes(`window-work-locator-${language}`);
    await evaluate("(document.querySelector('form.entry-line .waiting-list li button:last-of-type').click(), true)");
    await until('the contact back in the line', () => evaluate("document.querySelector('form.entry-line .call-input').value === 'DL1FUT'"));
    await evaluate(fill('form.entry-line .entry-field.locator input', 'JO91'));
    await evaluate(fill('form.entry-line .time-field input', `${year}-12-31`));
    await evaluate(submit);
    await until('the question of the date ahead', () => evaluate(`(document.querySelector('form.entry-line .waiting')?.textContent ?? '').includes('${year}-12-31')`));
    await themes(`window-work-ahead-${language}`);
    await evaluate("(document.querySelector('form.entry-line .waiting-list li button').click(), true)");
    await until('the contact dated ahead saved', () => evaluate("!document.querySelector('form.entry-line .waiting')"), 60);
    await until('the belt with the rotator', () => evaluate("!!document.querySelector('.station-belt .belt.with-rotor')"), 60);
    await evaluate("(document.head.insertAdjacentHTML('beforeend', '<style id=large-text>.station-belt select { font-size: 30px !important; }</style>'), true)");
    await themes(`window-work-belt-large-text-${language}`);
  }
  // The release notes of versions not seen yet, in Polish as they are
  // written, one of their disclosures open: each item with one marker.
  await evaluate(`localStorage.setItem('korvale.language', 'pl'); localStorage.setItem('korvale.seenVersion', '0.47.1'); location.reload(); true`);
  await sleep(1000);
  await until('the release notes', () => evaluate("!!document.querySelector('aside.whats-new li')"), 120);
  await evaluate("(document.querySelector('aside.whats-new details')?.setAttribute('open', ''), true)");
  await themes('window-work-whats-new-pl');
} finally {
  daemon.kill();
  await stop();
}

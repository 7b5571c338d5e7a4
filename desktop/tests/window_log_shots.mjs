// Takes the log screen's fault notices from the real window under Xvfb, in
// both languages and themes: the damaged-store notice of a store changed
// behind korvale's back, and the import dialog's refusals and notes for the
// files of the browser suite, each picked in GTK's own file dialog by typing
// its path as a person would. Run by `make shots-window` inside xvfb-run,
// whose server writes its screen to KORVALE_SCREEN (Xvfb -fbdir).
//   node --experimental-websocket window_log_shots.mjs BINARY SCRATCH_FOLDER SHOTS_FOLDER
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { importStateFiles, tamperView } from '../../web/tests/browser/stores.mjs';
import { invoke, launchWindow, settled, shootInThemes, sleep } from './inspector.mjs';

const [binary, scratch, shots] = process.argv.slice(2);
const screen = process.env.KORVALE_SCREEN;
const here = dirname(fileURLToPath(import.meta.url));
if (!binary || !scratch || !shots || !screen) throw new Error('usage: window_log_shots.mjs BINARY SCRATCH SHOTS, with KORVALE_SCREEN');
const data = join(scratch, 'data');
const files = join(scratch, 'files');
mkdirSync(files, { recursive: true });
mkdirSync(shots, { recursive: true });
const env = { XDG_CONFIG_HOME: join(scratch, 'config'), GTK_USE_PORTAL: '0' };

function run(tool, ...args) {
  const r = spawnSync('python3', [join(here, tool), ...args], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${tool} ${args.join(' ')}: ${r.stderr}`);
  return r.stdout.trim();
}

const js = (value) => JSON.stringify(value);

// The first window makes the log and its contacts, then closes.
let logbook;
{
  const window = await launchWindow(binary, data, env);
  const { until, evaluate, stop } = window;
  try {
    await until('Welcome', () => evaluate("!!document.querySelector('.welcome button[type=submit]')"), 120);
    await evaluate("document.querySelector('.welcome button[type=submit]').click(); true");
    await until('the work screen', () => evaluate("!!document.querySelector('.app-shell[data-screen=\"praca\"] .logbook-button')"), 120);
    logbook = await settled(window, `${invoke('logbooks')}.then((list) => list.find((l) => l.active).id)`);
    for (const [i, call] of ['OK1ABC', 'DL1ABC', 'G4ABC'].entries()) {
      const qso = { station_callsign: 'SP5ME', operator: 'SP5ME', call, start_utc: `2025-05-04T10:0${i}:00Z`, band: '20m', mode: 'CW', frequency_hz: 14_025_000, references: [], comment: '' };
      await settled(window, invoke('desktop_request', { logbook, request: { command: 'save', qso, expected_heads: [], restore: false } }));
    }
  } finally {
    await stop();
  }
}
tamperView(data, logbook, '"DL1ABC"', '"DL1ABD"');

const { until, evaluate, stop } = await launchWindow(binary, data, env);
const themes = (name) => shootInThemes({ until, evaluate }, screen, shots, name);
const shown = (selector, text) =>
  evaluate(`[...document.querySelectorAll(${js(selector)})].some((e) => ${text instanceof RegExp ? `${text}.test(e.textContent)` : `e.textContent.includes(${js(text)})`})`);
try {
  await until('the page', () => evaluate("!!document.querySelector('.app-shell')"), 120);
  for (const [language, index] of [['pl', 1], ['en', 0]]) {
    await evaluate(`localStorage.setItem('korvale.language', '${language}'); localStorage.setItem('korvale.seenVersion', '999.0.0'); sessionStorage.setItem('korvale.language.reopen', 'dziennik'); location.reload(); true`);
    await sleep(1000);
    await until(`the damaged-store notice in ${language}`, () => evaluate(`document.documentElement.lang === '${language}' && !!document.querySelector('.log-damaged')`), 120);
    await themes(`window-log-damaged-${language}`);
    for (const [name, path, texts] of importStateFiles(files)) {
      await evaluate("document.querySelector('.toolbar-end > button').click(); true");
      // The path is typed into GTK's file dialog once it is on screen.
      run('xtest_type.py', path);
      await until(`the import dialog of ${name}`, () => shown('dialog.import-dialog *', texts[index]), 60);
      await themes(`window-import-${name}-${language}`);
      await evaluate("document.querySelector('dialog.import-dialog .modal-actions button').click(); true");
      await until('the dialog closed', async () => !(await evaluate("!!document.querySelector('dialog.import-dialog')")));
    }
  }
} finally {
  await stop();
}

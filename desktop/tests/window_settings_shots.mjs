// Takes the settings screen from the real window under Xvfb, in both
// languages and themes: the page with its index, the network section with
// its advanced part open, the recovery kit form and the backup section; then,
// on a second, fresh data folder, the welcome panel's recovery form. Run by
// window_shots.sh inside xvfb-run, whose server writes its screen to
// KORVALE_SCREEN (Xvfb -fbdir).
//   node --experimental-websocket window_settings_shots.mjs BINARY SCRATCH_FOLDER SHOTS_FOLDER
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { launchWindow, sleep, shootInThemes } from './inspector.mjs';

const [binary, scratch, shots] = process.argv.slice(2);
const screen = process.env.KORVALE_SCREEN;
if (!binary || !scratch || !shots || !screen) throw new Error('usage: window_settings_shots.mjs BINARY SCRATCH SHOTS, with KORVALE_SCREEN');
mkdirSync(shots, { recursive: true });
const env = { XDG_CONFIG_HOME: join(scratch, 'config'), GTK_USE_PORTAL: '0' };

const themes = (window, name) => shootInThemes(window, screen, shots, name);
const reopen = (window, language, screenId) =>
  window.evaluate(
    `localStorage.setItem('korvale.language', '${language}'); localStorage.setItem('korvale.seenVersion', '999.0.0'); sessionStorage.setItem('korvale.language.reopen', '${screenId}'); location.reload(); true`,
  );
const scrollTo = (window, id) => window.evaluate(`document.getElementById('${id}').scrollIntoView({ block: 'start' }); true`);

let window = await launchWindow(binary, join(scratch, 'data'), env);
try {
  const { until, evaluate } = window;
  await until('Welcome', () => evaluate("!!document.querySelector('.welcome button[type=submit]')"), 120);
  await evaluate("document.querySelector('.welcome button[type=submit]').click(); true");
  await until('the work screen', () => evaluate("!!document.querySelector('.app-shell[data-screen=\"praca\"] .logbook-button')"), 120);
  for (const language of ['pl', 'en']) {
    await reopen(window, language, 'settings');
    await sleep(1000);
    await until(`the settings in ${language}`, () =>
      evaluate(`document.documentElement.lang === '${language}' && !!document.querySelector('.settings-index [aria-current]') && !!document.querySelector('#settings-backup .backup-folder')`), 120);
    await themes(window, `window-settings-page-${language}`);
    await evaluate("document.querySelector('#settings-network details').open = true; true");
    await scrollTo(window, 'settings-network');
    await themes(window, `window-settings-network-${language}`);
    await scrollTo(window, 'settings-recovery');
    await themes(window, `window-settings-recovery-${language}`);
    await scrollTo(window, 'settings-appearance');
    await themes(window, `window-settings-application-${language}`);
  }
} finally {
  await window.stop();
}

window = await launchWindow(binary, join(scratch, 'fresh'), env);
try {
  const { until, evaluate } = window;
  // The blank page before the program's own has no storage.
  await until('the page', () => evaluate("location.protocol === 'korvale:'"), 120);
  for (const language of ['pl', 'en']) {
    await reopen(window, language, 'praca');
    await sleep(1000);
    await until(`Welcome in ${language}`, () => evaluate(`document.documentElement.lang === '${language}' && !!document.querySelector('.welcome input[value=recover]')`), 120);
    await evaluate("document.querySelector('.welcome input[value=recover]').click(); true");
    await until(`the recovery form in ${language}`, () => evaluate("!!document.querySelector('.recovery-restore')"), 60);
    await themes(window, `window-welcome-restore-${language}`);
  }
} finally {
  await window.stop();
}

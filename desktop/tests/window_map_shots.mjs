// Takes the log map of a generated log (squares, then station dots) and the
// path map of the contact context from the real window under Xvfb, in both
// languages and themes. The detail map's download server is a closed port
// here, so the map also shows its fallback to the built-in world. Run by
// window_shots.sh inside xvfb-run, whose server writes its screen to
// KORVALE_SCREEN (Xvfb -fbdir).
//   node --experimental-websocket window_map_shots.mjs BINARY SCRATCH_FOLDER SHOTS_FOLDER
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { launchWindow, shootInThemes, sleep } from './inspector.mjs';

const [binary, scratch, shots] = process.argv.slice(2);
const screen = process.env.KORVALE_SCREEN;
if (!binary || !scratch || !shots || !screen) throw new Error('usage: window_map_shots.mjs BINARY SCRATCH SHOTS, with KORVALE_SCREEN');
mkdirSync(shots, { recursive: true });
const env = { XDG_CONFIG_HOME: join(scratch, 'config'), GTK_USE_PORTAL: '0' };

const window = await launchWindow(binary, join(scratch, 'data'), env);
const { until, evaluate, stop } = window;
// The path map is made anew for a theme: each shot waits until every map has drawn.
const themes = (name) =>
  shootInThemes(window, screen, shots, name, async (theme) => {
    await sleep(600);
    await until(`the maps drawn in the ${theme} theme`, () => evaluate("!document.querySelector('[aria-busy=\"true\"]')"), 120);
    await sleep(800);
  });
const click = (selector) => evaluate(`(document.querySelector(${JSON.stringify(selector)}).click(), true)`);
try {
  // The window lists its page before it has loaded the program's own; the
  // blank page before it has no storage.
  await until('the page', () => evaluate("location.protocol === 'korvale:'"), 120);
  for (const language of ['pl', 'en']) {
    await evaluate(`localStorage.setItem('korvale.language', '${language}'); localStorage.setItem('korvale.seenVersion', '999.0.0'); sessionStorage.setItem('korvale.language.reopen', 'dziennik'); location.reload(); true`);
    await sleep(1000);
    await until(`the log in ${language}`, () => evaluate(`document.documentElement.lang === '${language}' && document.querySelectorAll('.view-tabs [role=tab]').length >= 2`), 240);
    await click('.view-tabs [role=tab]:nth-child(2)');
    await until('WebGL in the window', () => evaluate("!!document.querySelector('.log-map-canvas canvas') || (() => { if (document.querySelector('.map-no-webgl')) throw new Error('the window offers no WebGL'); })()"), 60).catch((e) => {
      throw new Error(`${e.message}: the window has no WebGL`);
    });
    await until('the log map drawn', () => evaluate("document.querySelector('.log-map-canvas')?.getAttribute('aria-busy') === 'false'"), 180);
    await themes(`window-log-map-${language}`);
    await click('.map-layer-group [role=radio]:nth-of-type(2)');
    await sleep(300);
    await until('the station dots drawn', () => evaluate("document.querySelector('.log-map-canvas')?.getAttribute('aria-busy') === 'false'"), 180);
    await themes(`window-log-map-stations-${language}`);
    await click('.map-layer-group [role=radio]:nth-of-type(1)');

    await evaluate(`sessionStorage.setItem('korvale.language.reopen', 'praca'); location.reload(); true`);
    await sleep(1000);
    await until('the work screen', () => evaluate("!!document.querySelector('.work-screen form.entry-line')"), 120);
    await evaluate(`(() => {
      const set = (input, value) => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      };
      const fields = [...document.querySelectorAll('form.entry-line input')];
      const byLabel = (name) => fields.find((i) => i.labels?.[0]?.textContent.trim().toUpperCase().startsWith(name));
      set(byLabel('${language === 'pl' ? 'ZNAK' : 'CALL'}'), 'W1AW');
      set(byLabel('${language === 'pl' ? 'LOKATOR' : 'LOCATOR'}'), 'FN31pr');
      return true;
    })()`);
    await until('the path map', () => evaluate("document.querySelector('.path-map-canvas')?.getAttribute('aria-busy') === 'false'"), 120);
    await themes(`window-path-map-${language}`);
  }
} catch (e) {
  // What the window showed, to tell a slow screen from a changed one.
  console.error(await evaluate("JSON.stringify({ screen: document.querySelector('.app-shell')?.dataset.screen, text: document.body.innerText.slice(0, 400) })").catch(() => ''));
  throw e;
} finally {
  await stop();
}

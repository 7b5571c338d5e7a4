// Drives the real window under Xvfb through WebKit's remote inspector: a
// fresh data folder opens on Welcome, then a log is created; Welcome and the
// work screen are taken from the X screen in the light and the dark theme
// (the work screen in Polish and English), twenty contacts are saved from
// the keyboard and more typed straight on (some while their save is
// refused, one with a slip in its call), then the devices screen, and the
// window must fit the screen with its navigation reachable. Run by
// gtk_smoke.sh inside xvfb-run, whose server writes its screen to
// KORVALE_SCREEN (Xvfb -fbdir).
//   node --experimental-websocket window_shell.mjs BINARY DATA_FOLDER SHOTS_FOLDER
import { spawn, spawnSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { invoke, launchWindow, settled, sleep } from './inspector.mjs';

const [binary, data, shots] = process.argv.slice(2);
const screen = process.env.KORVALE_SCREEN;
const shotTool = join(dirname(fileURLToPath(import.meta.url)), 'xvfb_shot.py');
if (!binary || !data || !shots || !screen) throw new Error('usage: window_shell.mjs BINARY DATA SHOTS, with KORVALE_SCREEN');

const window = await launchWindow(binary, data);
const { until, evaluate, stop } = window;

function tool(...args) {
  const r = spawnSync('python3', [shotTool, ...args], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`xvfb_shot.py ${args.join(' ')}: ${r.stderr}`);
  return r.stdout.trim();
}

// The most common colour of the screen must be the theme's page colour.
function take(name, dark) {
  const [colour, share] = tool('share', screen).split(' ');
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(colour.slice(i, i + 2), 16));
  const light = r + g + b > 3 * 160;
  if (light === dark) throw new Error(`${name}: the screen is mostly ${colour}, not ${dark ? 'dark' : 'light'}`);
  if (Number(share) > 0.97) throw new Error(`${name}: the screen is ${colour} almost everywhere`);
  tool('png', screen, join(shots, `${name}.png`));
  console.log(`window: ${name} shown (${colour} on ${Math.round(Number(share) * 100)}% of the screen)`);
}

const heading = "document.querySelector('h1, h2')?.textContent ?? ''";
// The theme is switched the way the settings switch it, on the document
// element; the style sheet does the rest.
async function inTheme(theme, what, selector, name) {
  await until(`${what} in the ${theme} theme`, () =>
    evaluate(`(document.documentElement.dataset.theme = '${theme}') && getComputedStyle(document.documentElement).colorScheme === '${theme}' && !!document.querySelector('${selector}')`));
  await sleep(500);
  take(`${name}-${theme}`, theme === 'dark');
}

// The keyboard as X delivers it at 20 ms a key, and what the page and the
// back end say of the contacts typed.
function typing(logbook, typer) {
  const rows = async (query) =>
    (await settled(window, invoke('desktop_request', { logbook, request: { command: 'rows', page: 'active', query, sort: 'call', descending: false, offset: 0, limit: 50 } })))
      .rows.map((r) => r.variants[0].change.qso);
  return {
    // A newline is Return, a tab is Tab; xtest_type.py ends with a Return.
    type(text) {
      const typed = spawnSync('python3', [typer, '--main', '--delay', '20', text], { encoding: 'utf8' });
      if (typed.status !== 0) throw new Error(`xtest_type.py: ${typed.stderr}`);
    },
    focus: (selector) => evaluate(`document.querySelector(${JSON.stringify(selector)}).focus(); true`),
    total: async () => (await settled(window, invoke('desktop_request', { logbook, request: { command: 'rows', page: 'active', query: '', sort: 'time', descending: false, offset: 0, limit: 1 } }))).total,
    waitingSays: (text) => evaluate(`(document.querySelector('form.entry-line .waiting')?.innerText ?? '').includes(${JSON.stringify(text)})`),
    // The saved contacts whose calls match `query`, as "CALL SENT RECEIVED", by call.
    saved: async (query) => (await rows(query)).map((q) => `${q.call} ${q.rst_sent} ${q.rst_rcvd}`),
  };
}

// Contacts typed straight on at 20 ms a key while the page cannot save them:
// three with an unreadable frequency, two with one the back end refuses
// (each Tab from the band into the frequency, which takes the whole text),
// then the frequency corrected and Enter on the empty line. Each is saved
// once as typed, and nothing else is saved.
async function refusedSaves({ type, focus, total, waitingSays, saved }) {
  const frequency = async (text) => {
    await focus('.belt-vfo select');
    type(`\t${text}`);
    await until(`the frequency ${text}`, () => evaluate(`document.querySelector('.belt-frequency input').value.startsWith(${JSON.stringify(text)})`));
  };
  const before = await total();
  await frequency('14.22014.230');
  await focus('form.entry-line .call-input');
  type('sx1a\t57\nsx2b\nsx3c\t55\t56');
  await until('three contacts waiting for an unreadable frequency', () => waitingSays('Waiting to be saved: SX1A, SX2B, SX3C.'));
  await frequency('2000000');
  await focus('form.entry-line .call-input');
  type('sx4d\t58\nsx5e\t53\t54');
  await until('five contacts waiting for a frequency the back end refuses', () => waitingSays('Waiting to be saved: SX1A, SX2B, SX3C, SX4D, SX5E. Invalid frequency.'));
  if ((await total()) !== before) throw new Error('a contact was saved while the frequency was refused');
  await frequency('14.230');
  await focus('form.entry-line .call-input');
  type('');
  await until('the five waiting contacts saved', async () => (await total()) >= before + 5, 120);
  const got = await saved('SX');
  const expected = ['SX1A 57 59', 'SX2B 59 59', 'SX3C 55 56', 'SX4D 58 59', 'SX5E 53 54'];
  if ((await total()) !== before + 5 || JSON.stringify(got) !== JSON.stringify(expected))
    throw new Error(`typed on while refused, saved ${JSON.stringify(got)} (${(await total()) - before} in all), not ${JSON.stringify(expected)}`);
  console.log('window: five contacts typed on at 20 ms while their save was refused, each saved once as typed when the frequency was corrected');
}

// A call typed with a slip and Enter, then two contacts typed straight on:
// the two are saved while the slipped one waits beside the line, and put
// right through its Edit button it is saved too, each once with its own
// reports. Each of the four slips.
async function slippedCalls({ type, focus, total, waitingSays, saved }) {
  for (const [n, slip] of ['.', ',', '-', ' '].entries()) {
    const slipped = `DL7X${slip}B${n}A`;
    const fixed = `DL7XB${n}A`;
    const before = await total();
    await focus('form.entry-line .call-input');
    type(`${slipped.toLowerCase()}\t53\nsk${n}sla\t57\nsk${n}slb\t55`);
    await until(`the two contacts typed on after "${slipped}" saved`, async () => (await saved(`SK${n}SL`)).length >= 2, 120);
    await until(`"${slipped}" waiting`, () => waitingSays(`Waiting to be saved: ${slipped}.`));
    await evaluate(`[...document.querySelectorAll('form.entry-line .waiting-list button')].find((b) => b.textContent === ${JSON.stringify(`Edit ${slipped}`)}).click(); true`);
    await until(`"${slipped}" back in the line`, () =>
      evaluate(`document.activeElement?.classList.contains('call-input') && document.activeElement.value === ${JSON.stringify(slipped)} && (document.activeElement.select(), true)`));
    type(fixed.toLowerCase());
    await until(`"${fixed}" saved`, async () => (await total()) >= before + 3, 120);
    const got = [...(await saved(fixed)), ...(await saved(`SK${n}SL`))];
    const expected = [`${fixed} 53 59`, `SK${n}SLA 57 59`, `SK${n}SLB 55 59`];
    if ((await total()) !== before + 3 || JSON.stringify(got) !== JSON.stringify(expected))
      throw new Error(`"${slipped}" put right, saved ${JSON.stringify(got)} (${(await total()) - before} in all), not ${JSON.stringify(expected)}`);
  }
  console.log('window: a call typed with each of four slips waited while two were typed straight on at 20 ms, and put right through its Edit button; each saved once with its own reports');
}

try {
  await until('Welcome', async () => ['Welcome to korvale', 'Witaj w korvalecie'].includes(await evaluate(heading)));
  for (const theme of ['light', 'dark']) await inTheme(theme, 'Welcome', '.welcome', 'window-welcome');
  // Then the log is created, and the work screen is taken in both themes.
  await evaluate("document.querySelector('.welcome button[type=submit]').click(); true");
  await until('the work screen', () => evaluate("!!document.querySelector('.app-shell[data-screen=\"praca\"] .logbook-button')"));
  for (const theme of ['light', 'dark']) await inTheme(theme, 'the work screen', '.logbook-button', 'window-work');
  const name = await evaluate("document.querySelector('.logbook-button').getAttribute('aria-label')");
  console.log(`window: the work screen shows ${name}`);
  // The window fits the screen, and the navigation's last item can be
  // brought into the page.
  const fit = JSON.parse(
    await evaluate(`(() => {
      const last = [...document.querySelectorAll('.side-nav .side-item')].pop();
      last.scrollIntoView({ block: 'nearest' });
      return JSON.stringify({ page: innerHeight, screen: screen.availHeight, last: Math.ceil(last.getBoundingClientRect().bottom) });
    })()`),
  );
  if (fit.page > fit.screen || fit.last > fit.page) throw new Error(`the window does not fit the screen: ${JSON.stringify(fit)}`);
  console.log(`window: ${fit.page} px of page on a ${fit.screen} px screen, the last navigation item ends at ${fit.last}`);
  // The work screen in Polish and in English.
  for (const language of ['pl', 'en']) {
    await evaluate(`localStorage.setItem('korvale.language', '${language}'); location.reload(); true`);
    await sleep(1000);
    await until(`the work screen in ${language}`, () => evaluate(`document.documentElement.lang === '${language}' && !!document.querySelector('.logbook-button')`));
    for (const theme of ['light', 'dark']) await inTheme(theme, 'the work screen', '.logbook-button', `window-work-${language}`);
  }
  // Twenty contacts saved from the keyboard as X delivers it to the window,
  // each call typed and Enter: after every save the focus is back in the
  // Call field without a click.
  const logbook = await settled(window, `${invoke('logbooks')}.then((list) => list.find((l) => l.active).id)`);
  const snapshot = await settled(window, invoke('desktop_request', { logbook, request: { command: 'snapshot' } }));
  const operating = { ...snapshot.operating, station_callsign: 'SP5KEY', band: '20m', mode: 'SSB', frequency_hz: 14_200_000 };
  await settled(window, invoke('desktop_request', { logbook, request: { command: 'set_operating', operating } }));
  const inCallField = "document.activeElement?.classList.contains('call-input') && !document.activeElement.disabled";
  await until('the entry line ready', () => evaluate(`!!document.querySelector('form.entry-line button.save:not([disabled])') && ${inCallField}`));
  const typer = join(dirname(fileURLToPath(import.meta.url)), 'xtest_type.py');
  for (let n = 0; n < 20; n++) {
    const call = `G${n}KEY`;
    const typed = spawnSync('python3', [typer, '--main', call.toLowerCase()], { encoding: 'utf8' });
    if (typed.status !== 0) throw new Error(`xtest_type.py: ${typed.stderr}`);
    await until(`${call} saved`, () => evaluate(`document.body.innerText.includes(${JSON.stringify(`✓ Saved ${call}`)})`));
    await until(`the focus in the Call field after ${call}`, () => evaluate(`${inCallField} && document.activeElement.value === ''`));
  }
  const rows = await settled(window, invoke('desktop_request', { logbook, request: { command: 'rows', page: 'active', query: 'KEY', sort: 'time', descending: true, offset: 0, limit: 50 } }));
  if (rows.total !== 20) throw new Error(`${rows.total} contacts saved from the keyboard, not 20`);
  console.log('window: twenty contacts saved from the keyboard, the focus back in the Call field after each');
  // Twenty more typed straight on at 20 ms and then at 5 ms a key, without
  // waiting for the saves: calls, Tabs to the reports and Enter; each is
  // saved exactly as typed. The window shares its cores (gtk_smoke.sh pins
  // it) with two busy loops meanwhile.
  const loops = [0, 1].map(() => spawn('timeout', ['600', 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }));
  try {
    for (const [delay, tag] of [
      [20, 'FST'],
      [5, 'FSV'],
    ]) {
      const burst = [];
      const expected = [];
      for (let n = 0; n < 20; n++) {
        const call = `SQ${n}${tag}${n % 3 === 0 ? '/P' : ''}`;
        const sent = n % 2 === 1 ? `5${n % 10}` : '59';
        burst.push(call.toLowerCase() + (n % 2 === 1 ? `\t${sent}` : ''));
        expected.push(`${call} ${sent}`);
      }
      const typedBurst = spawnSync('python3', [typer, '--main', '--delay', String(delay), burst.join('\n')], { encoding: 'utf8' });
      if (typedBurst.status !== 0) throw new Error(`xtest_type.py: ${typedBurst.stderr}`);
      const burstRows = async () =>
        (await settled(window, invoke('desktop_request', { logbook, request: { command: 'rows', page: 'active', query: tag, sort: 'call', descending: false, offset: 0, limit: 50 } })))
          .rows.map((r) => `${r.variants[0].change.qso.call} ${r.variants[0].change.qso.rst_sent}`);
      await until(`twenty contacts typed straight on at ${delay} ms saved`, async () => (await burstRows()).length >= 20, 120);
      const savedBurst = (await burstRows()).sort();
      if (JSON.stringify(savedBurst) !== JSON.stringify(expected.sort())) throw new Error(`typed straight on at ${delay} ms, saved ${JSON.stringify(savedBurst)}, not ${JSON.stringify(expected)}`);
      console.log(`window: twenty contacts typed straight on at ${delay} ms a key beside two busy loops, each saved as typed`);
    }
    const keys = typing(logbook, typer);
    await refusedSaves(keys);
    await slippedCalls(keys);
  } finally {
    // timeout passes the signal on to its loop; a runner killed before this
    // leaves loops that end on their own within ten minutes.
    for (const loop of loops) loop.kill('SIGTERM');
  }
  // The devices screen: this computer's card and the pairing panel.
  await evaluate("document.querySelector('.side-item[data-screen=\"devices\"]').click(); true");
  await until('the devices screen', () => evaluate("!!document.querySelector('.device-card') && !!document.querySelector('.pairing-panel')"));
  for (const theme of ['light', 'dark']) await inTheme(theme, 'the devices screen', '.device-card', 'window-devices');
} finally {
  await stop();
}

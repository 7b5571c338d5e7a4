// Drives the real window under Xvfb through WebKit's remote inspector: a
// fresh data folder opens on Welcome, then a log is created; Welcome and the
// work screen are taken from the X screen in the light and the dark theme
// (the work screen in Polish and English), and the window must fit the
// screen with its navigation
// reachable. Run by gtk_smoke.sh inside xvfb-run, whose server writes its
// screen to KORVALE_SCREEN (Xvfb -fbdir).
//   node --experimental-websocket window_shell.mjs BINARY DATA_FOLDER SHOTS_FOLDER
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [binary, data, shots] = process.argv.slice(2);
const screen = process.env.KORVALE_SCREEN;
const shotTool = join(dirname(fileURLToPath(import.meta.url)), 'xvfb_shot.py');
if (!binary || !data || !shots || !screen) throw new Error('usage: window_shell.mjs BINARY DATA SHOTS, with KORVALE_SCREEN');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const freePort = () =>
  new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

const port = await freePort();
const app = spawn(binary, [], {
  stdio: ['ignore', 'inherit', 'inherit'],
  env: {
    ...process.env,
    KORVALE_DATA: data,
    KORVALE_WEB_INSPECTOR: '1',
    WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`,
    ASAN_OPTIONS: 'detect_leaks=0',
  },
});
let appExit = null;
app.once('exit', (code, signal) => (appExit = signal ?? code));

async function until(what, check, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    if (appExit !== null) throw new Error(`the window ended (${appExit}) while waiting for ${what}`);
    try {
      const value = await check();
      if (value) return value;
    } catch {
      // not there yet
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(250);
  }
}

// The page's target behind the inspector's socket; each evaluation is sent
// to it and answered by its id. The inspector drops its socket now and then
// (when the window's own script context is collected): the next evaluation
// connects again.
async function connect() {
  // Opening the socket before the inspector lists the page crashes WebKit's
  // inspector server: wait for the listing, then connect.
  const path = await until('the page in the inspector', async () => {
    const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
    return /\/socket\/\d+\/\d+\/WebPage/.exec(listing)?.[0];
  });
  const socket = new WebSocket(`ws://127.0.0.1:${port}${path}`);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = () => reject(new Error('the inspector refused the connection'));
  });
  const session = { socket, target: null, open: true, waiting: new Map() };
  socket.onclose = () => {
    session.open = false;
    for (const settle of session.waiting.values()) settle(null);
  };
  socket.onmessage = (m) => {
    const msg = JSON.parse(m.data);
    if (msg.method === 'Target.targetCreated') session.target = msg.params.targetInfo.targetId;
    if (msg.method === 'Target.dispatchMessageFromTarget') {
      const inner = JSON.parse(msg.params.message);
      session.waiting.get(inner.id)?.(inner);
      session.waiting.delete(inner.id);
    }
  };
  await until('the page target', () => session.target);
  return session;
}

let session = null;
let next = 1;
async function evaluate(expression) {
  if (!session?.open) session = await connect();
  const { socket, target, waiting } = session;
  return new Promise((resolve, reject) => {
    const id = next++;
    const timer = setTimeout(() => reject(new Error(`no answer to ${expression}`)), 5_000);
    waiting.set(id, (inner) => {
      clearTimeout(timer);
      const r = inner?.result;
      if (!inner) reject(new Error(`the inspector closed before answering ${expression}`));
      else if (!r || r.wasThrown) reject(new Error(`${expression}: ${JSON.stringify(inner)}`));
      else resolve(r.result.value);
    });
    socket.send(
      JSON.stringify({
        id,
        method: 'Target.sendMessageToTarget',
        params: {
          targetId: target,
          message: JSON.stringify({ id, method: 'Runtime.evaluate', params: { expression, returnByValue: true } }),
        },
      }),
    );
  });
}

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
} finally {
  if (appExit === null) {
    app.kill('SIGTERM');
    await Promise.race([new Promise((r) => app.once('exit', r)), sleep(10_000)]);
    if (appExit === null) app.kill('SIGKILL');
  }
}

// The real window under the test's control through WebKit's remote
// inspector: starts the application with the inspector's HTTP server on a
// free loopback port and evaluates expressions in its page. Shared by the
// window's screenshot walk and its measurements.
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The page's call of a host command, as an expression to evaluate.
export const invoke = (command, args) => `window.__KORVALE_HOST__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})`;

// The value a promise of the page settles to: the inspector answers an
// evaluation at once, so the page keeps the outcome until it is read.
export async function settled({ until, evaluate }, expression) {
  await evaluate(`(window.__settled = null, (${expression}).then((v) => (window.__settled = { v }), (e) => (window.__settled = { e: String(e?.message ?? JSON.stringify(e)) })), true)`);
  const outcome = JSON.parse(await until(expression, () => evaluate('window.__settled && JSON.stringify(window.__settled)')));
  if ('e' in outcome) throw new Error(`${expression}: ${outcome.e}`);
  return outcome.v;
}

// Shoots the Xvfb screen (the -fbdir file `screen`) in the light and then
// the dark theme, as SHOTS/NAME-THEME.png; `settled` waits after each theme
// switch until the page shows it.
export async function shootInThemes({ until, evaluate }, screen, shots, name, settled = () => sleep(600)) {
  const shot = join(dirname(fileURLToPath(import.meta.url)), 'xvfb_shot.py');
  for (const theme of ['light', 'dark']) {
    await until(`the ${theme} theme`, () =>
      evaluate(`(document.documentElement.dataset.theme = '${theme}') && getComputedStyle(document.documentElement).colorScheme === '${theme}'`));
    // As the page's own theme switch does, so that what draws itself follows.
    await evaluate("(window.dispatchEvent(new Event('korvale-theme')), true)");
    await settled(theme);
    const r = spawnSync('python3', [shot, 'png', screen, join(shots, `${name}-${theme}.png`)], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(r.stderr);
    console.log(`window: ${name}-${theme}`);
  }
}

const freePort = () =>
  new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

// Starts `binary` on the data folder `data`; `env` adds to the environment.
export async function launchWindow(binary, data, env = {}) {
  const port = await freePort();
  const spawned = Date.now();
  const app = spawn(binary, [], {
    stdio: ['ignore', 'inherit', 'inherit'],
    env: {
      ...process.env,
      ...env,
      KORVALE_DATA: data,
      KORVALE_WEB_INSPECTOR: '1',
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}`,
      ASAN_OPTIONS: [process.env.ASAN_OPTIONS, 'detect_leaks=0'].filter(Boolean).join(':'),
    },
  });
  let appExit = null;
  app.once('exit', (code, signal) => (appExit = signal ?? code));

  async function until(what, check, seconds = 60, poll = 250) {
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
      await sleep(poll);
    }
  }

  // The page's target behind the inspector's socket; each evaluation is sent
  // to it and answered by its id. The inspector drops its socket now and then
  // (when the window's own script context is collected): the next evaluation
  // connects again.
  async function connect() {
    // Opening the socket before the inspector lists the page crashes WebKit's
    // inspector server: wait for the listing, then connect.
    // Polled often: a measurement of the start connects as early as it can.
    const path = await until(
      'the page in the inspector',
      async () => {
        const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
        return /\/socket\/\d+\/\d+\/WebPage/.exec(listing)?.[0];
      },
      60,
      20,
    );
    const socket = new WebSocket(`ws://127.0.0.1:${port}${path}`);
    await new Promise((resolve, reject) => {
      socket.onopen = resolve;
      socket.onerror = () => reject(new Error('the inspector refused the connection'));
    });
    const session = { socket, target: null, open: true, waiting: new Map(), listeners: [] };
    socket.onclose = () => {
      session.open = false;
      for (const settle of session.waiting.values()) settle(null);
    };
    socket.onmessage = (m) => {
      const msg = JSON.parse(m.data);
      if (msg.method === 'Target.targetCreated') session.target = msg.params.targetInfo.targetId;
      if (msg.method === 'Target.dispatchMessageFromTarget') {
        const inner = JSON.parse(msg.params.message);
        if (inner.method) for (const l of session.listeners) l(inner);
        session.waiting.get(inner.id)?.(inner);
        session.waiting.delete(inner.id);
      }
    };
    await until('the page target', () => session.target, 60, 10);
    return session;
  }

  let session = null;
  let next = 1;
  // A command of the inspector's protocol in the page's target: its answer
  // (null when the socket closed first), waited for up to `seconds`;
  // `onEvent` hears the target's events.
  async function command(method, params, seconds, what) {
    if (!session?.open) session = await connect();
    const { socket, target, waiting } = session;
    return new Promise((resolve, reject) => {
      const id = next++;
      const timer = setTimeout(() => reject(new Error(`no answer to ${what}`)), seconds * 1000);
      waiting.set(id, (inner) => {
        clearTimeout(timer);
        resolve(inner);
      });
      socket.send(JSON.stringify({ id, method: 'Target.sendMessageToTarget', params: { targetId: target, message: JSON.stringify({ id, method, params }) } }));
    });
  }
  async function send(method, params = {}, seconds = 30) {
    const inner = await command(method, params, seconds, method);
    if (!inner || inner.error) throw new Error(`${method}: ${JSON.stringify(inner?.error ?? 'closed')}`);
    return inner.result;
  }

  // The value of `expression` in the page; with `promise`, the value its
  // promise settles to, waited for up to `seconds`.
  async function evaluate(expression, { promise = false, seconds = 5 } = {}) {
    const params = { expression, returnByValue: true, ...(promise ? { awaitPromise: true } : {}) };
    const inner = await command('Runtime.evaluate', params, seconds, expression);
    const r = inner?.result;
    if (!inner) throw new Error(`the inspector closed before answering ${expression}`);
    if (!r || r.wasThrown) throw new Error(`${expression}: ${JSON.stringify(inner)}`);
    return r.result.value;
  }

  async function onEvent(listener) {
    if (!session?.open) session = await connect();
    session.listeners.push(listener);
  }

  async function stop() {
    if (appExit !== null) return;
    app.kill('SIGTERM');
    await Promise.race([new Promise((r) => app.once('exit', r)), sleep(10_000)]);
    if (appExit === null) app.kill('SIGKILL');
  }

  // `spawned`: when the program was started (ms since the epoch).
  return { until, evaluate, send, onEvent, stop, spawned, pid: app.pid };
}

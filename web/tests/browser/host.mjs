// Starts the loopback host of the desktop application and Debian's Chromium
// headless shell for the browser suite: the browser's engine without its
// windowing, which starts in a quarter of the time and draws a page with
// less processor time. The host prints its page URL on the first line and
// takes "emit <event> <json>" lines on standard input.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createSocket } from 'node:dgram';
import { createServer as createTcpServer } from 'node:net';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { isDeepStrictEqual } from 'node:util';
import { chromium } from 'playwright-core';

// A UDP port on loopback that nothing holds just now.
export async function freeUdpPort() {
  const socket = createSocket('udp4');
  await new Promise((resolve, reject) => {
    socket.once('error', reject);
    socket.bind(0, '127.0.0.1', resolve);
  });
  const { port } = socket.address();
  await new Promise((resolve) => socket.close(resolve));
  return port;
}
// Where this test file's hosts send their local-network discovery, and
// where the one that is to be found listens: a port of this process's own,
// so that test files running side by side never hear each other.
export const DISCOVERY_TARGET = `127.0.0.1:${await freeUdpPort()}`;

const FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];
const WEBGL_FLAGS = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];

// Under a moved clock (faketime), Chromium runs on the real one, as the
// preloaded clock library slows it forty-fold; its pages take this
// process's time instead, and keep it across reloads.
const movedClock = Boolean(process.env.FAKETIME);

// One Chromium per kind of WebGL for a test file, each host in a context of
// its own (its own storage, cookies and permissions): starting Chromium costs
// about two seconds of processor time, a context a fraction of that. A
// browser closes once no host uses it and the file's tests are over; outside
// the test runner (a measurement), where nothing says so, with its last host.
const browsers = new Map();
let testsOver = !process.env.NODE_TEST_CONTEXT;
if (!testsOver) {
  const { after } = await import('node:test');
  // The file's own last hooks come after this one, made as the file imports
  // this module: the hosts that they stop then close the browsers.
  after(async () => {
    testsOver = true;
    await Promise.all([...browsers.entries()].filter(([, entry]) => entry.hosts === 0).map(([key, entry]) => closeBrowser(key, entry)));
  });
}

// The processor cores this process may run on, from the kernel's list.
export function allowedCores() {
  const list = /Cpus_allowed_list:\s*(\S+)/.exec(readFileSync('/proc/self/status', 'utf8'))?.[1] ?? '0';
  return list.split(',').flatMap((part) => {
    const [low, high = low] = part.split('-').map(Number);
    return Array.from({ length: high - low + 1 }, (_, i) => low + i);
  });
}

// Chromium started on the given cores only: a wrapper that taskset runs it
// through, since the launcher takes an executable and no command line.
function pinnedChromium(cores) {
  const folder = mkdtempSync(join(tmpdir(), 'korvale-pinned-'));
  const wrapper = join(folder, 'chromium');
  writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${cores} /usr/bin/chromium-headless-shell "$@"\n`);
  chmodSync(wrapper, 0o755);
  return { wrapper, folder };
}

function launchBrowser(webgl, cores) {
  const pinned = cores ? pinnedChromium(cores) : null;
  const launched = chromium.launch({
    executablePath: pinned?.wrapper ?? '/usr/bin/chromium-headless-shell',
    headless: true,
    args: webgl ? [...FLAGS.filter((f) => f !== '--disable-gpu'), ...WEBGL_FLAGS] : webgl === false ? [...FLAGS, '--disable-webgl'] : FLAGS,
    ...(movedClock ? { env: { ...process.env, LD_PRELOAD: '', FAKETIME: '' } } : {}),
  });
  if (pinned) void launched.finally(() => rmSync(pinned.folder, { recursive: true, force: true })).catch(() => {});
  return launched;
}

function takeBrowser(webgl, cores) {
  const key = `${webgl}/${cores ?? ''}`;
  let entry = browsers.get(key);
  if (!entry) {
    entry = { launched: launchBrowser(webgl, cores), hosts: 0 };
    browsers.set(key, entry);
    // A browser that crashed or never started is started again for the next host.
    const forget = () => browsers.get(key) === entry && browsers.delete(key);
    entry.launched.then((browser) => browser.on('disconnected', forget), forget);
  }
  entry.hosts += 1;
  return { key, entry };
}

async function closeBrowser(key, entry) {
  if (browsers.get(key) === entry) browsers.delete(key);
  await entry.launched.then(
    (browser) => browser.close(),
    () => {},
  );
}

async function giveBackBrowser({ key, entry }) {
  entry.hosts -= 1;
  if (entry.hosts === 0 && testsOver) await closeBrowser(key, entry);
}

// `prepare(dataFolder)`, when given, runs before the host starts, on the data
// folder the host will use (the measurements put a logbook there). `folder`,
// when given, is that data folder, and it outlives the host, so that a later
// host opens what this one left. `discovery` ({ bind, target }) is where the
// host's local-network discovery listens and sends: loopback, so that no test
// broadcasts onto the network; a host whose pairing window another host's
// search is to find binds the target: { bind: DISCOVERY_TARGET }. Each
// host's LAN listener takes a port the system chooses.
// `env` adds to the host's environment, for example the fake services of
// fake-https.mjs: { KORVALE_CA_FILE: fake.caFile, KORVALE_SERVICE_POTA: fake.origin }.
// `webgl` true gives the browser WebGL through its software renderer, for
// the maps; false takes WebGL away altogether. `cores` ("2,3") runs the host
// and its browser on those processor cores alone, for a test that shares
// them with a load of its own.
export async function startHost({ prepare, folder, discovery = {}, env = {}, webgl, cores } = {}) {
  const binary = process.env.KORVALE_DESKTOP_BIN;
  if (!binary) throw new Error('KORVALE_DESKTOP_BIN names the korvale-desktop executable');
  const data = mkdtempSync(join(tmpdir(), 'korvale-browser-'));
  const dataFolder = folder ?? join(data, 'data');
  try {
    await prepare?.(dataFolder);
  } catch (e) {
    rmSync(data, { recursive: true, force: true });
    throw e;
  }
  // Chromium starts while the host does.
  const lease = takeBrowser(webgl, cores);
  const command = cores ? ['taskset', '-c', cores, binary] : [binary];
  const child = spawn(command[0], [...command.slice(1), '--browser-host', '--test-events'], {
    stdio: ['pipe', 'pipe', 'pipe'],
    env: {
      ...process.env,
      KORVALE_DATA: dataFolder,
      KORVALE_DISCOVERY_BIND: discovery.bind ?? '127.0.0.1:0',
      KORVALE_DISCOVERY_TARGET: discovery.target ?? DISCOVERY_TARGET,
      KORVALE_LAN_PORT: '0',
      // The caller's sanitizer options stand, with the leak check off.
      ASAN_OPTIONS: [process.env.ASAN_OPTIONS, 'detect_leaks=0'].filter(Boolean).join(':'),
      ...env,
    },
  });
  // What the host writes to standard error passes on, and is kept for
  // tests that look for what must never be logged.
  const diagnostics = [];
  child.stderr.on('data', (chunk) => {
    process.stderr.write(chunk);
    diagnostics.push(chunk);
  });
  let url;
  let context;
  try {
    url = await new Promise((resolve, reject) => {
      const lines = createInterface({ input: child.stdout });
      lines.once('line', resolve);
      child.once('exit', (code) => reject(new Error(`host ended with ${code}`)));
    });
    context = await (await lease.entry.launched).newContext({ locale: 'en-US' });
  } catch (e) {
    // A host or a browser that did not start leaves nothing running that
    // would hold the test file open.
    child.kill('SIGKILL');
    rmSync(data, { recursive: true, force: true });
    await giveBackBrowser(lease);
    throw e;
  }
  if (movedClock) await context.clock.setSystemTime(Date.now());
  return {
    url,
    origin: new URL(url).origin,
    data: dataFolder,
    // The host process, for the measurements that read its memory in /proc.
    pid: child.pid,
    context,
    diagnostics: () => Buffer.concat(diagnostics).toString('utf8'),
    emit(event, payload) {
      child.stdin.write(`emit ${event} ${JSON.stringify(payload ?? null)}\n`);
    },
    async stop() {
      await context.close();
      child.stdin.end();
      // A host that does not end is a fault of its own, not a reason to
      // hold up every suite after this one.
      const ended = await new Promise((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null) return resolve(true);
        const timer = setTimeout(() => resolve(false), 60_000);
        child.once('exit', () => {
          clearTimeout(timer);
          resolve(true);
        });
      });
      if (!ended) {
        child.kill('SIGKILL');
        await new Promise((resolve) => (child.exitCode !== null || child.signalCode !== null ? resolve() : child.once('exit', resolve)));
      }
      rmSync(data, { recursive: true, force: true });
      await giveBackBrowser(lease);
      if (!ended) throw new Error('the host did not end within 60 s of its input closing');
    },
  };
}

// A new page of the host whose uncaught errors go to `problems`.
export async function openPage(host, problems) {
  const page = await host.context.newPage();
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(host.url);
  return page;
}

// Creates the first log ("Personal") through the welcome screen in English
// and answers its id.
export async function createFirstLog(host, problems) {
  const page = await openPage(host, problems);
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await page.reload();
  await page.getByRole('textbox', { name: /This computer's name/ }).fill('Shack');
  await page.getByRole('button', { name: 'Create log' }).click();
  await page.getByRole('button', { name: 'Log: Personal' }).waitFor();
  const id = await page.evaluate(() => window.__KORVALE_HOST__.invoke('logbooks').then((list) => list.find((l) => l.active).id));
  await page.close();
  return id;
}

// Reloads the page onto `screen`, as the shell reopens it after a language change.
// The page takes the screen to reopen once, as it starts: the key is set once
// the page in view has started, or a start still under way would take it and
// the reload would open the first screen.
export async function showScreen(page, screen) {
  await page.locator('.app-shell, .welcome-hero').first().waitFor();
  await page.evaluate((s) => sessionStorage.setItem('korvale.language.reopen', s), screen);
  await page.reload();
  await page.locator(`.app-shell[data-screen="${screen}"]`).waitFor();
}

// One request to the back end through the page's bridge: {value} or {error}.
export const logbookRequest = (page, logbook, request) =>
  page.evaluate(
    ([r, l]) =>
      window.__KORVALE_HOST__.invoke('desktop_request', { logbook: l, request: r }).then(
        (value) => ({ value }),
        (error) => ({ error }),
      ),
    [request, logbook],
  );

// Waits until the page's colour and layout transitions have ended (a theme
// switch fades), so that a screenshot shows the settled page. Transitions of
// what is not rendered (inside a closed disclosure) never run, so they are
// not waited for.
export const transitionsEnded = (page) =>
  page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a instanceof CSSTransition && a.effect?.target?.checkVisibility?.() !== false)
        .map((a) => a.finished.catch(() => {})),
    ),
  );

// Runs `check` (reads and their asserts) again until it passes, for a state
// that settles a while after the action that causes it: a reply of the back
// end, a list read again. Only a failed assert is tried again; after
// `timeout` ms the last one stands, naming the last value seen.
//
//   await eventually(async () => assert.equal(await box.isChecked(), true));
export async function eventually(check, { timeout = 30_000 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (e) {
      if (!(e instanceof assert.AssertionError) || Date.now() >= deadline) throw e;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Reads `read` until it has answered the same for `quiet` ms, for what
// settles by coming to rest rather than at a value known beforehand: a page
// that grows while late data arrives, refreshes that stop coming. Answers
// the value it rests at.
export async function steady(read, { quiet = 1000, timeout = 30_000 } = {}) {
  const deadline = Date.now() + timeout;
  let value = await read();
  let since = Date.now();
  while (Date.now() - since < quiet) {
    if (Date.now() >= deadline) throw new Error(`still changing after ${timeout} ms; last seen ${JSON.stringify(value)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
    const next = await read();
    if (!isDeepStrictEqual(next, value)) [value, since] = [next, Date.now()];
  }
  return value;
}

// A TCP port on loopback that nothing listens on just now, for a daemon the
// test starts.
export async function freeTcpPort() {
  const server = createTcpServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

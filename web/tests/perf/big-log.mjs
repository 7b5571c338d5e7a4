// Measures the work and log screens and the log map in Chromium on a logbook of generated
// contacts (100,000 unless KORVALE_PERF_CONTACTS says otherwise), against
// the release back end through the loopback host. Nothing is asserted: the
// script prints one table of medians over KORVALE_PERF_RUNS runs (5) and
// the machine's load. Run it with `make bench-browser`; by hand it needs
// KORVALE_DESKTOP_BIN and KORVALE_MAKE_LOG_BIN and a Secret Service
// (scripts/with-secret-service), since the logbook's key lives there.
// KORVALE_PERF_TRACE names a file for Chromium's performance trace of the
// whole run (open it in the browser's Performance panel); with
// KORVALE_PERF_REQUESTS set, the requests sent while the log opens are
// listed with their times.
//
// Each number runs from the operator's last input (the keydown or click as
// the page saw it) to the first frame drawn with the answer in it (a task
// queued from the animation frame that shows the change, so it runs after
// that frame's paint). Where the screen waits on purpose before asking the
// back end, the table splits the time into the wait, the request and the
// drawing.
import { spawnSync } from 'node:child_process';
import { createWriteStream } from 'node:fs';
import { cpus, loadavg } from 'node:os';

import { startHost } from '../browser/host.mjs';

const RUNS = Number(process.env.KORVALE_PERF_RUNS ?? 5);
const CONTACTS = Number(process.env.KORVALE_PERF_CONTACTS ?? 100_000);
const TYPING_MS = 70; // between keys, a quick operator
const TRACE = process.env.KORVALE_PERF_TRACE;

// Inside the page: the time of the last input, the requests sent with their
// send and reply times, long tasks, and a watcher that resolves once a
// condition holds and the frame showing it has been drawn.
function installProbe() {
  const probe = { input: 0, requests: [], longTasks: [], resources: [] };
  window.__probe = probe;
  for (const type of ['keydown', 'pointerdown', 'change']) document.addEventListener(type, (e) => (probe.input = e.timeStamp), true);
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) probe.longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch {
    // no long-task timing in this browser: the column stays empty
  }

  // The command channel's replies as the network saw them, with the host's
  // own share from its Server-Timing header.
  try {
    performance.setResourceTimingBufferSize(100_000);
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        if (!e.name.includes('/ipc/')) continue;
        const server = Object.fromEntries((e.serverTiming ?? []).map((t) => [t.name, t.duration]));
        probe.resources.push({
          start: e.startTime,
          responseStart: e.responseStart,
          responseEnd: e.responseEnd,
          answer: server.answer,
          write: server.write,
          bytes: e.decodedBodySize,
          encoded: e.encodedBodySize,
        });
      }
    }).observe({ type: 'resource', buffered: true });
  } catch {
    // no resource timing: the columns of the reply stay empty
  }

  const afterPaint = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
      }),
    );

  // The conditions the script waits for, by name.
  const text = (selector, root = document) => root.querySelector(selector)?.textContent ?? null;
  const conditions = {
    // The context panel about `call`: its history answered, the station
    // block and the slot grid drawn, and the mark when the call is known.
    context({ call, known }, watch) {
      const panel = document.querySelector('.contact-context');
      if (!panel || text('.context-call', panel) !== call) return false;
      if (!watch.replied('contact_history')) return false;
      const hint = text('.station-contacts h3 .hint', panel);
      if (!hint || hint === 'History…') return false;
      if (!panel.querySelector('table.slot-grid')) return false;
      return !known || (!!panel.querySelector('.call-mark') && !!panel.querySelector('.history-rows li'));
    },
    // The context panel without a call.
    noContext() {
      const panel = document.querySelector('.contact-context');
      return !!panel && !panel.querySelector('.context-call');
    },
    // The log map drawn with the answer of map_rows in it: the map is busy
    // until it has finished drawing the data it was given.
    mapDrawn(_args, watch) {
      const canvas = document.querySelector('.log-map-canvas');
      return !!canvas && canvas.getAttribute('aria-busy') === 'false' && watch.replied('map_rows');
    },
    // The log table after a new load: the paging bar has shown the loading
    // state since the watch began and now shows the range of the answer.
    rows(_args, watch) {
      const range = text('nav.paging .range');
      if (range === 'Loading…') watch.sawLoading = true;
      return watch.sawLoading && range !== null && range !== 'Loading…' && watch.replied('rows');
    },
  };

  probe.watch = (name, args = {}) => {
    const since = performance.now();
    const watch = {
      since,
      sawLoading: false,
      replied: (kind) => probe.requests.some((r) => r.kind === kind && r.sent >= since && r.replied !== undefined),
    };
    const test = () => conditions[name](args, watch);
    probe.pending = new Promise((resolve, reject) => {
      const timeout = setTimeout(() => {
        observer.disconnect();
        reject(new Error(`${name} not seen within 10 minutes`));
      }, 600_000);
      let done = false;
      const check = () => {
        if (done || !test()) return;
        done = true;
        observer.disconnect();
        clearTimeout(timeout);
        const seen = performance.now();
        afterPaint().then((drawn) => {
          const sent = probe.requests.filter((r) => r.sent >= since);
          resolve({
            input: probe.input,
            seen,
            drawn,
            requests: sent.map((r) => ({ kind: r.kind, sent: r.sent, replied: r.replied })),
            longTasks: probe.longTasks.filter((t) => t.start + t.duration >= since && t.start <= drawn),
            resources: probe.resources.filter((e) => e.start >= since),
          });
        });
      };
      const observer = new MutationObserver(check);
      observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
      // A reply that changes nothing on screen still settles the condition,
      // and so does one that already holds.
      probe.recheck = check;
      setTimeout(check, 0);
    });
    return true;
  };

  const define = Object.defineProperty;
  Object.defineProperty = function (target, property, descriptor) {
    if (target === window && property === '__KORVALE_HOST__') {
      Object.defineProperty = define;
      const real = descriptor.value;
      const host = {
        ...real,
        invoke(command, args = {}) {
          const kind = command === 'desktop_request' ? args.request?.command : command;
          const entry = { kind, sent: performance.now() };
          probe.requests.push(entry);
          const settle = () => {
            entry.replied = performance.now();
            queueMicrotask(() => probe.recheck?.());
          };
          return real.invoke(command, args).then(
            (value) => (settle(), value),
            (error) => {
              settle();
              throw error;
            },
          );
        },
      };
      return define.call(Object, target, property, { ...descriptor, value: Object.freeze(host) });
    }
    return define.call(Object, target, property, descriptor);
  };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

// One row of the table: the totals of each run and, where given, the parts.
const rows = [];
function record(what, samples, parts = []) {
  rows.push({ what, samples, parts });
}

// The parts of one measurement: the wait before the request of `kind`, the
// request, and what follows its reply up to the drawn frame. The request
// splits into the host's answer (the back end, the floor) and the writing
// of its text, the way there and back (queues, compression, transfer), and
// the page's reading of the reply (decoding and JSON.parse).
function split(m, kind) {
  const total = m.drawn - m.input;
  const r = [...m.requests].reverse().find((x) => x.kind === kind);
  const blocking = m.longTasks.reduce((sum, t) => sum + Math.max(0, t.duration - 50), 0);
  const longest = m.longTasks.reduce((most, t) => Math.max(most, t.duration), 0);
  if (!r) return { total, blocking, longest };
  const parts = { total, wait: r.sent - m.input, request: r.replied - r.sent, draw: m.drawn - r.replied, blocking, longest };
  // The network entry of this request: the first one fetched after it was sent.
  const e = (m.resources ?? []).filter((x) => x.start >= r.sent - 1 && x.responseEnd <= r.replied + 1).sort((a, b) => a.start - b.start)[0];
  if (!e || e.answer === undefined) return parts;
  return {
    ...parts,
    answer: e.answer,
    write: e.write,
    transfer: e.responseEnd - e.start - e.answer - e.write,
    parse: r.replied - e.responseEnd,
    kb: e.bytes / 1024,
    sentKb: e.encoded / 1024,
  };
}

async function measure(page, name, args, act) {
  await page.evaluate(([n, a]) => window.__probe.watch(n, a), [name, args]);
  await act();
  return page.evaluate(() => window.__probe.pending);
}

function makeLog(folder) {
  const tool = process.env.KORVALE_MAKE_LOG_BIN;
  if (!tool) throw new Error('KORVALE_MAKE_LOG_BIN names the korvale_make_log executable');
  const made = spawnSync(tool, [folder, String(CONTACTS)], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  if (made.status !== 0) throw new Error(`korvale_make_log ended with ${made.status}`);
  return JSON.parse(made.stdout.trim().split('\n').pop());
}

async function workScreen(page, log) {
  const field = page.getByRole('textbox', { name: 'Call', exact: true });
  await page.locator('form.entry-line button.save:not([disabled])').waitFor({ timeout: 600_000 });
  // The recent contacts' first page is the first request that reads every
  // contact of the log (the back end loads its contact cache for it).
  const first = await page.waitForFunction(() => window.__probe.requests.find((r) => r.kind === 'rows' && r.replied !== undefined), null, {
    timeout: 600_000,
    polling: 100,
  });
  const recent = await first.jsonValue();
  if (process.env.KORVALE_PERF_REQUESTS) {
    // Every request the page sent until then, to see what the first rows
    // waited behind.
    const sent = await page.evaluate(() => window.__probe.requests.map((r) => ({ kind: r.kind, sent: r.sent, replied: r.replied })));
    for (const r of sent)
      console.log(`${r.kind.padEnd(20)} sent ${Math.round(r.sent)} ms, replied ${r.replied === undefined ? '-' : Math.round(r.replied)} ms`);
  }
  record('work: recent contacts after opening, from the page start (once)', [{ total: recent.replied, request: recent.replied - recent.sent }]);
  const calls = [
    { label: `work: call with history (${log.busiest.call}, ${log.busiest.count} QSOs)`, call: log.busiest.call, known: true },
    { label: `work: call with a little history (${log.few.call}, ${log.few.count} QSOs)`, call: log.few.call, known: true },
    { label: `work: call never worked (${log.unworked})`, call: log.unworked, known: false },
  ];
  const samples = new Map(calls.map((c) => [c.label, []]));
  // The first call after opening comes once, before the rounds.
  for (let round = -1; round < RUNS; ++round) {
    for (const c of round < 0 ? calls.slice(0, 1) : calls) {
      await field.click();
      await measure(page, 'noContext', {}, () => field.fill(''));
      const m = await measure(page, 'context', { call: c.call, known: c.known }, () => field.pressSequentially(c.call, { delay: TYPING_MS }));
      if (round < 0) record('work: first call after opening (once)', [split(m, 'contact_history')]);
      else samples.get(c.label).push(split(m, 'contact_history'));
    }
  }
  for (const [label, s] of samples) record(label, s);
  await field.fill('');
}

async function logScreen(page, log) {
  const opened = await measure(page, 'rows', {}, () => page.locator('nav.side-nav button[data-screen="dziennik"]').click());
  record('log: open the screen (once)', [split(opened, 'rows')]);
  const search = page.getByRole('searchbox', { name: 'Search the log' });

  const typed = async (query) => {
    await search.click();
    if ((await search.inputValue()) !== '') await measure(page, 'rows', {}, () => search.fill(''));
    return measure(page, 'rows', {}, () => search.pressSequentially(query, { delay: TYPING_MS }));
  };
  for (const [label, query] of [
    [`log: search a call (${log.busiest.call})`, log.busiest.call],
    ['log: search a word of the notes (pileup)', 'pileup'],
  ]) {
    const s = [];
    for (let i = 0; i < RUNS; ++i) s.push(split(await typed(query), 'rows'));
    record(label, s);
  }
  await measure(page, 'rows', {}, () => search.fill(''));

  // A band chosen and taken off again, each a measurement.
  const band = page.locator('.filter-pill').filter({ hasText: /^Band/ }).first();
  const on = [],
    off = [];
  for (let i = 0; i < RUNS; ++i) {
    for (const list of [on, off]) {
      await band.locator('.drop-menu > button').click();
      const choice = page.locator('.drop-panel .facet').filter({ hasText: /^20m/ });
      list.push(split(await measure(page, 'rows', {}, () => choice.click()), 'rows'));
      await page.keyboard.press('Escape');
    }
  }
  record('log: choose the band facet 20m', on);
  record('log: take the band facet off', off);

  const next = [];
  for (let i = 0; i < RUNS; ++i)
    next.push(split(await measure(page, 'rows', {}, () => page.getByRole('button', { name: 'Next', exact: true }).click()), 'rows'));
  record('log: next page (25 rows)', next);

  const perPage = page.locator('nav.paging > label select');
  const big = [];
  for (let i = 0; i < RUNS; ++i) {
    big.push(split(await measure(page, 'rows', {}, () => perPage.selectOption('1000')), 'rows'));
    await measure(page, 'rows', {}, () => perPage.selectOption('25'));
  }
  record('log: 1000 rows per page', big);
  await measure(page, 'rows', {}, () => perPage.selectOption('1000'));

  // Scrolling the 1000-row page from top to bottom with the wheel: the
  // longest gap between frames, and the long tasks meanwhile.
  const scroller = page.locator('.log-table-scroll');
  const box = await scroller.boundingBox();
  const frames = [];
  for (let i = 0; i < RUNS; ++i) {
    await scroller.evaluate((el) => (el.scrollTop = 0));
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.evaluate(() => {
      const gaps = [];
      let last = performance.now();
      window.__frames = { gaps, running: true };
      const tick = (t) => {
        gaps.push(t - last);
        last = t;
        if (window.__frames.running) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const started = await page.evaluate(() => performance.now());
    for (let step = 0; step < 40; ++step) {
      await page.mouse.wheel(0, 900);
      await page.waitForTimeout(16);
    }
    const result = await page.evaluate((since) => {
      window.__frames.running = false;
      const tasks = window.__probe.longTasks.filter((t) => t.start >= since);
      return { gaps: window.__frames.gaps, tasks, at: document.querySelector('.log-table-scroll').scrollTop };
    }, started);
    const longest = Math.max(...result.gaps);
    if (result.at === 0) console.error('the table did not scroll: its own box is not the scroller');
    frames.push({
      total: longest,
      blocking: result.tasks.reduce((s, t) => s + Math.max(0, t.duration - 50), 0),
      longest: result.tasks.reduce((m, t) => Math.max(m, t.duration), 0),
    });
  }
  record('log: scroll 1000 rows (longest frame gap)', frames);
}

const fmt = (n) => (n === undefined || Number.isNaN(n) ? '' : Math.round(n).toString());

function printTable(log, loads) {
  const cols = ['total', 'wait', 'request', 'answer', 'write', 'transfer', 'parse', 'draw', 'blocking', 'longest', 'kb', 'sentKb'];
  const head = [
    'measurement',
    'runs',
    'median ms',
    'min',
    'max',
    'wait',
    'request',
    'answer',
    'write',
    'transfer',
    'parse',
    'draw',
    'blocking',
    'longest task',
    'reply KB',
    'sent KB',
  ];
  const lines = rows.map(({ what, samples }) => {
    const med = Object.fromEntries(cols.map((c) => [c, median(samples.map((s) => s[c]).filter((v) => v !== undefined))]));
    const totals = samples.map((s) => s.total);
    return [what, samples.length, fmt(med.total), fmt(Math.min(...totals)), fmt(Math.max(...totals)), ...cols.slice(1).map((c) => fmt(med[c]))];
  });
  const widths = head.map((h, i) => Math.max(h.length, ...lines.map((l) => String(l[i]).length)));
  const line = (cells) => cells.map((c, i) => (i === 0 ? String(c).padEnd(widths[i]) : String(c).padStart(widths[i]))).join('  ');
  console.log(`\n${log.contacts} contacts, ${log.stations} stations (made in ${log.seconds.toFixed(1)} s)`);
  console.log(
    `load average ${loads.before.map((x) => x.toFixed(2)).join(' ')} before, ${loads.after.map((x) => x.toFixed(2)).join(' ')} after, ${cpus().length} CPUs`,
  );
  console.log(
    "wait: from the input to the request (the screen's own pause before asking); request: to its reply; draw: from the reply to the drawn frame;",
  );
  console.log("the request splits into answer (the back end, from the host's Server-Timing: the floor), write (its JSON text), transfer (queues,");
  console.log('compression and the way there and back) and parse (the page reading the reply); reply KB as written, sent KB on the wire;');
  console.log('blocking: long tasks beyond 50 ms each, summed; columns are medians over the runs\n');
  console.log(line(head));
  console.log(line(widths.map((w) => '-'.repeat(w))));
  for (const l of lines) console.log(line(l));
}

async function traced(page, work) {
  if (!TRACE) return work();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Tracing.start', {
    transferMode: 'ReturnAsStream',
    traceConfig: {
      includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink.user_timing', 'v8.execute', 'toplevel'],
    },
  });
  try {
    return await work();
  } finally {
    const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.end');
    const { stream } = await done;
    const out = createWriteStream(TRACE);
    for (;;) {
      const chunk = await cdp.send('IO.read', { handle: stream });
      out.write(chunk.base64Encoded ? Buffer.from(chunk.data, 'base64') : chunk.data);
      if (chunk.eof) break;
    }
    await cdp.send('IO.close', { handle: stream });
    await new Promise((resolve) => out.end(resolve));
    console.log(`trace written to ${TRACE}`);
  }
}

// From the click on the map tab to the first frame of the drawn map: the
// whole log, and, as the floor, the built-in world alone (a search that
// finds nothing). Each click mounts a new map.
async function logMap(page) {
  const search = page.getByRole('searchbox', { name: 'Search the log' });
  const table = page.getByRole('tab', { name: /^Contacts/ });
  const map = page.getByRole('tab', { name: 'Map', exact: true });
  const open = async (query) => {
    await table.click();
    if ((await search.inputValue()) !== query) await measure(page, 'rows', {}, () => search.fill(query));
    return split(await measure(page, 'mapDrawn', {}, () => map.click()), 'map_rows');
  };
  const whole = [];
  const world = [];
  for (let i = 0; i < RUNS; i++) {
    world.push(await open('QQ0QQQ'));
    whole.push(await open(''));
  }
  const stations = await page.locator('.map-places li').count();
  record('map: built-in world alone (no contacts)', world);
  record(`map: whole log (${stations} squares)`, whole);
  await table.click();
}

async function main() {
  const loads = { before: loadavg() };
  let log;
  // WebGL through the software renderer, for the log map.
  const host = await startHost({ prepare: (folder) => (log = makeLog(folder)), webgl: true });
  const problems = [];
  try {
    await host.context.addInitScript(installProbe);
    const page = await host.context.newPage();
    page.on('pageerror', (e) => problems.push(String(e)));
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.goto(host.url);
    await page.evaluate(() => {
      localStorage.setItem('korvale.language', 'en');
      localStorage.setItem('korvale.seenVersion', '999.0.0');
    });
    await page.reload();
    await page.locator('.work-screen').waitFor({ timeout: 60_000 });
    try {
      await traced(page, async () => {
        await workScreen(page, log);
        await logScreen(page, log);
        await logMap(page);
      });
    } catch (e) {
      // What the page showed, to tell a slow screen from a changed one.
      const shown = await page.evaluate(() => ({
        context: document.querySelector('.contact-context')?.outerHTML.slice(0, 2000),
        paging: document.querySelector('nav.paging')?.textContent,
        requests: window.__probe.requests.slice(-8),
      }));
      console.error(JSON.stringify(shown, null, 1));
      throw e;
    }
  } finally {
    await host.stop();
  }
  loads.after = loadavg();
  printTable(log, loads);
  if (problems.length) console.log(`\npage errors:\n${problems.join('\n')}`);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

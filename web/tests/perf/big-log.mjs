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
// listed with their times. KORVALE_PERF_LOG=FILE.adi makes the logbook of
// that file's contacts instead of generated ones.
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
import { measure, median, openProbedPage, split } from './probe.mjs';

const RUNS = Number(process.env.KORVALE_PERF_RUNS ?? 5);
const CONTACTS = Number(process.env.KORVALE_PERF_CONTACTS ?? 100_000);
const TYPING_MS = 70; // between keys, a quick operator
const TRACE = process.env.KORVALE_PERF_TRACE;

// One row of the table: the totals of each run and, where given, the parts.
const rows = [];
function record(what, samples, parts = []) {
  rows.push({ what, samples, parts });
}

function makeLog(folder) {
  const tool = process.env.KORVALE_MAKE_LOG_BIN;
  if (!tool) throw new Error('KORVALE_MAKE_LOG_BIN names the korvale_make_log executable');
  const own = process.env.KORVALE_PERF_LOG ? ['--log', process.env.KORVALE_PERF_LOG] : [];
  const made = spawnSync(tool, [folder, String(CONTACTS), ...own], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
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
  // The list comes a page at a time: its note counts them all.
  const stations = await page.locator('.map-places').evaluate((list) => {
    const note = /of ([\d,]+)/.exec(list.textContent ?? '');
    return note ? Number(note[1].replaceAll(',', '')) : list.querySelectorAll('li').length;
  });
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
    const page = await openProbedPage(host, problems);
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

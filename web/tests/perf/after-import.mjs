// Measures what an operator's first minutes with a big log cost the host:
// Chromium drives the page through the import dialog with an ADIF file of
// generated contacts (100,000 unless KORVALE_PERF_CONTACTS says otherwise;
// KORVALE_PERF_LOG names a file of one's own instead), until its "Done",
// and then opens the screens one opens after an import: the log table, the
// map, statistics, a program's result, the confirmations dialog and an
// export package. After each step it reads the desktop host's resident
// memory from /proc/<pid>/status (VmRSS now, VmHWM the step's peak, the
// peak started afresh before each step), and it times each screen from the
// click to the first frame drawn with its content. Nothing is asserted: the
// script prints one table over KORVALE_PERF_RUNS runs (3), each a fresh
// host and import, beside the goals. The host runs on the cores that
// KORVALE_PERF_CORES names (2,3; empty for all of them). Run it with
// `make bench-import-browser`; by hand it needs KORVALE_DESKTOP_BIN,
// KORVALE_MAKE_LOG_BIN and a Secret Service (scripts/with-secret-service).
// KORVALE_PERF_HEAP_DUMP keeps where the host's memory lies (dumpHeap);
// KORVALE_PERF_TIMELINE prints the requests that the table waited on.
// After the map, its floor: the map library alone drawing the same style
// and features in a box of the same size (map-floor.mjs), with and without
// the log's squares, once the GPU process has drawn what the map tab sent
// it (how long that took after "map drawn" is a line of its own).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chooseNext } from '../browser/dialogs.mjs';
import { createFirstLog, logbookRequest, openPage, showScreen, startHost } from '../browser/host.mjs';
import { mapFloor } from './map-floor.mjs';
import { measure, median, openProbedPage } from './probe.mjs';

const RUNS = Number(process.env.KORVALE_PERF_RUNS ?? 3);
const CONTACTS = Number(process.env.KORVALE_PERF_CONTACTS ?? 100_000);
const CORES = process.env.KORVALE_PERF_CORES ?? '2,3';
const OWN_LOG = process.env.KORVALE_PERF_LOG;
const HEAP_DUMP = process.env.KORVALE_PERF_HEAP_DUMP;
// Each request the table waited on, with its send and reply times after "Done".
const TIMELINE = !!process.env.KORVALE_PERF_TIMELINE;
const MINUTES = 600_000;
const EXPORT_DAYS = 180;
const rulesFixtures = join(dirname(fileURLToPath(import.meta.url)), '../../../core/tests/rules/fixtures');

// The goals each figure is read against (MB as 10^6 bytes).
const MB = 1e6 / 2 ** 20; // MiB in one MB
const GOALS = {
  peak: 400 * MB,
  after: 250 * MB,
  table: 1500,
  map: 1500,
};

function status(pid) {
  const text = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (key) => Number(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm').exec(text)?.[1] ?? NaN);
  return { rss: kib('VmRSS') / 1024, peak: kib('VmHWM') / 1024 };
}

// Starts the peak (VmHWM) afresh from the present resident size; false
// when the system does not let this process do so.
function resetPeak(pid) {
  try {
    writeFileSync(`/proc/${pid}/clear_refs`, '5');
    return true;
  } catch {
    return false;
  }
}

// Where the host's memory lies once the screens are behind, for
// KORVALE_PERF_HEAP_DUMP=PREFIX: its mappings (PREFIX-PID.smaps), their
// sums (.rollup), and, through gdb, each heap arena's size and free room
// (malloc_info, .xml) and SQLite's share (.gdb). Nothing of it is printed.
function dumpHeap(pid, out) {
  writeFileSync(`${out}.smaps`, readFileSync(`/proc/${pid}/smaps`, 'utf8'));
  writeFileSync(`${out}.rollup`, readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
  const gdb = spawnSync(
    'gdb',
    [
      '-p',
      String(pid),
      '-batch',
      '-ex',
      `call (void*)fopen("${out}.xml","w")`,
      '-ex',
      'call (int)malloc_info(0,$1)',
      '-ex',
      'call (int)fclose($1)',
      '-ex',
      'print (long long)sqlite3_memory_used()',
    ],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] },
  );
  writeFileSync(`${out}.gdb`, gdb.stdout ?? '');
}

// The log as an ADIF file in `folder`, with its figures.
function writeLog(folder) {
  const tool = process.env.KORVALE_MAKE_LOG_BIN;
  if (!tool) throw new Error('KORVALE_MAKE_LOG_BIN names the korvale_make_log executable');
  const file = join(folder, 'log.adi');
  const args = OWN_LOG ? ['--figures', String(CONTACTS), '--log', OWN_LOG] : ['--adif', file, String(CONTACTS)];
  const made = spawnSync(tool, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  if (made.status !== 0) throw new Error(`korvale_make_log ended with ${made.status}`);
  return { file: OWN_LOG ?? file, figures: JSON.parse(made.stdout.trim().split('\n').pop()) };
}

async function must(page, logbook, request) {
  const r = await logbookRequest(page, logbook, request);
  if (r.error !== undefined) throw new Error(`${request.command}: ${JSON.stringify(r.error)}`);
  return r.value;
}

// One run: a fresh host with an empty log and one installed program, the
// file imported through the dialog, then the screens. Answers the steps in
// order: { what, ms, rss, peak }.
async function run(log) {
  let host;
  const problems = [];
  const steps = [];
  try {
    host = await startHost({ webgl: true });
    if (CORES) spawnSync('taskset', ['-a', '-p', '-c', CORES, String(host.pid)], { stdio: 'ignore' });
    const logbook = await createFirstLog(host, problems);
    const setup = await openPage(host, problems);
    const signed = await must(setup, logbook, { command: 'sign_program', text: readFileSync(join(rulesFixtures, 'dxcc_mixed.yaml'), 'utf8') });
    await must(setup, logbook, { command: 'install_program', text: signed.text, station_callsign: '' });
    await setup.close();

    const page = await openProbedPage(host, problems);
    await showScreen(page, 'dziennik');

    let peakFresh = resetPeak(host.pid);
    let overall = status(host.pid).peak;
    // The step's measurement, for the requests it waited on.
    let last;
    const measured = async (...args) => (last = await measure(...args));
    const step = async (what, act, goal) => {
      last = undefined;
      const ms = await act();
      const s = status(host.pid);
      overall = Math.max(overall, s.peak);
      steps.push({ what, ms, rss: s.rss, peak: peakFresh ? s.peak : undefined, goal });
      const slowest = (last?.requests ?? [])
        .map((r) => ({ kind: r.kind, ms: (r.replied ?? last.drawn) - r.sent }))
        .sort((a, b) => b.ms - a.ms)
        .slice(0, 3)
        .map((r) => `${r.kind} ${fmt(r.ms)} ms`);
      console.error(
        `korvale: ${what}: ${fmt(ms)} ms, ${fmt(s.rss)} MiB, peak ${fmt(s.peak)} MiB${slowest.length ? `; longest requests: ${slowest.join(', ')}` : ''}`,
      );
      peakFresh = resetPeak(host.pid);
    };
    const elapsed = (m) => m.drawn - m.input;
    await step('empty log open', async () => undefined);

    const dialog = page.getByRole('dialog', { name: 'ADIF import' });
    const importButton = dialog.getByRole('button', { name: /^Import [\d,]+ contacts?$/ });
    await step('import: file read (the dry run, to its offer)', async () => {
      await chooseNext(host, log.file);
      const m = await measured(page, 'shown', { all: [['dialog.import-dialog .modal-actions button.primary', '^Import [\\d,]+ contacts?$']] }, () =>
        page.getByRole('button', { name: 'Import ADIF / Cabrillo…' }).click(),
      );
      return elapsed(m);
    });
    let done;
    await step('import: to its "Done"', async () => {
      // The reloads that its answer starts belong to the table's step.
      done = await measured(page, 'shown', { all: [['dialog.import-dialog button', '^Done$']], kinds: ['import_adif'] }, () => importButton.click());
      return elapsed(done);
    });
    const total = new Intl.NumberFormat('en-US').format(log.figures.contacts);
    await step(
      'log table shown, from "Done" shown',
      async () => {
        const m = await measured(
          page,
          'shown',
          {
            all: [
              ['nav.paging .range', `of ${total}$`],
              ['table.log-table tbody tr', ''],
            ],
          },
          () => dialog.getByRole('button', { name: 'Done' }).click(),
        );
        // The requests it waited on began as the import ended, before the click.
        last.requests = await page.evaluate(
          (t) => window.__probe.requests.filter((r) => r.sent >= t).map((r) => ({ kind: r.kind, sent: r.sent, replied: r.replied })),
          done.seen,
        );
        if (TIMELINE)
          for (const r of [...last.requests].sort((a, b) => a.sent - b.sent))
            console.error(`korvale:   ${r.kind}: sent +${fmt(r.sent - done.seen)} ms, replied +${fmt((r.replied ?? NaN) - done.seen)} ms`);
        return m.drawn - done.seen;
      },
      GOALS.table,
    );
    await step(
      'map drawn',
      async () => elapsed(await measured(page, 'mapDrawn', {}, () => page.getByRole('tab', { name: 'Map', exact: true }).click())),
      GOALS.map,
    );
    // The first floor waits until the GPU process has drawn what the map
    // tab sent it: that wait, after "map drawn", is a step of its own.
    let owed;
    for (const [what, squares] of [
      ['map floor (library alone, same style and features)', true],
      ['map floor without the squares', false],
    ]) {
      await step(what, async () => {
        const f = await page.evaluate(mapFloor, { squares });
        if (TIMELINE) console.error(`korvale: ${what}: ${JSON.stringify(f)}`);
        owed ??= f.owed;
        return f.idle;
      });
    }
    await step('map: its frames still drawn by the GPU process after "map drawn"', async () => owed);
    await step('statistics shown', async () =>
      elapsed(
        await measured(
          page,
          'shown',
          {
            all: [
              ['.statistics-panel h2, .statistics-panel h3', '^QSOs by year'],
              ['.statistics-panel .dxcc-card', ''],
            ],
          },
          () => page.getByRole('tab', { name: 'Statistics' }).click(),
        ),
      ),
    );
    // The screen opens its first program's result by itself: the library's
    // score and that result are shown together.
    await step("programs: the library's score and DXCC Mixed's result", async () =>
      elapsed(
        await measured(
          page,
          'shown',
          {
            all: [
              ['.programs-library .library-score > span:first-child', '^[^—]'],
              ['.program-detail h2, .program-detail h3', '^DXCC Mixed'],
              ['.program-detail .program-grid', ''],
            ],
          },
          () => page.locator('nav.side-nav button[data-screen="programs"]').click(),
        ),
      ),
    );
    await page.locator('nav.side-nav button[data-screen="dziennik"]').click();
    await page.locator('table.log-table tbody tr').first().waitFor({ timeout: MINUTES });
    await step('confirmations dialog shown', async () => {
      const m = await measured(page, 'shown', { all: [['dialog.confirmation-modal', '']] }, () =>
        page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click(),
      );
      await page.keyboard.press('Escape');
      await page.locator('dialog.confirmation-modal').waitFor({ state: 'hidden', timeout: MINUTES });
      return elapsed(m);
    });
    await step('export package: the screen', async () => {
      await page.getByRole('button', { name: 'Export', exact: true }).click();
      return elapsed(
        await measured(page, 'shown', { all: [['section.export-packages', '']] }, () =>
          page.getByRole('menuitem', { name: 'Package for a program…' }).click(),
        ),
      );
    });
    // A package holds at most 10,000 contacts: the last half year's.
    const from = new Date(Date.now() - EXPORT_DAYS * 86_400_000).toISOString().slice(0, 10);
    await page.getByRole('textbox', { name: 'From · UTC' }).fill(from);
    await step(`export package: checked (from ${from})`, async () => {
      // Its preview, or the error that takes its place.
      const m = await measured(page, 'shown', { all: [['section.export-packages .export-preview h3, section.export-packages p.error', '']] }, () =>
        page.getByRole('button', { name: 'Check the package contents' }).click(),
      );
      const outcome = await page.locator('section.export-packages .export-preview h3, section.export-packages p.error').first().innerText();
      console.error(`korvale: the package: ${outcome}`);
      return elapsed(m);
    });
    // What the host keeps once the screens are behind: the resident size
    // once it has stopped falling (freed pages go back a while after).
    await step('after the screens, at rest', async () => {
      let last = status(host.pid).rss;
      for (let quiet = 0, tries = 0; quiet < 3 && tries < 60; tries++) {
        await new Promise((resolve) => setTimeout(resolve, 500));
        const now = status(host.pid).rss;
        quiet = Math.abs(now - last) < 1 ? quiet + 1 : 0;
        last = now;
      }
      return undefined;
    });
    if (HEAP_DUMP) dumpHeap(host.pid, `${HEAP_DUMP}-${host.pid}`);
    steps.push({ what: 'peak over the run', ms: undefined, rss: undefined, peak: overall, goal: undefined, peakGoal: GOALS.peak });
    steps.at(-2).rssGoal = GOALS.after;
    if (problems.length) console.log(`page errors:\n${problems.join('\n')}`);
    return steps;
  } catch (e) {
    // What the page showed, to tell a slow screen from a changed one.
    const page = host?.context.pages().at(-1);
    const shown = await page
      ?.evaluate(() => ({
        screen: document.querySelector('.app-shell')?.getAttribute('data-screen'),
        text: document.querySelector('main, .app-shell')?.innerText.slice(0, 3000),
        unanswered: window.__probe.requests.filter((r) => r.replied === undefined).map((r) => r.kind),
      }))
      .catch(() => undefined);
    console.error(JSON.stringify({ steps, shown, problems }, null, 1));
    throw e;
  } finally {
    await host?.stop();
  }
}

const fmt = (n, digits = 0) => (n === undefined || Number.isNaN(n) ? '' : n.toFixed(digits));

function printTable(log, runs, loads) {
  const head = ['step', 'ms median', 'min', 'max', 'goal ms', 'RSS MiB', 'min', 'max', 'goal', 'peak MiB', 'min', 'max', 'goal'];
  const lines = runs[0].map((first, i) => {
    const at = runs.map((r) => r[i]);
    const col = (key) => {
      const xs = at.map((s) => s[key]).filter((v) => v !== undefined);
      return xs.length ? [median(xs), Math.min(...xs), Math.max(...xs)] : [undefined, undefined, undefined];
    };
    const [ms, msMin, msMax] = col('ms');
    const [rss, rssMin, rssMax] = col('rss');
    const [peak, peakMin, peakMax] = col('peak');
    return [
      first.what,
      fmt(ms),
      fmt(msMin),
      fmt(msMax),
      fmt(first.goal),
      fmt(rss),
      fmt(rssMin),
      fmt(rssMax),
      fmt(first.rssGoal),
      fmt(peak),
      fmt(peakMin),
      fmt(peakMax),
      fmt(first.peakGoal),
    ];
  });
  const widths = head.map((h, i) => Math.max(h.length, ...lines.map((l) => String(l[i]).length)));
  const line = (cells) => cells.map((c, i) => (i === 0 ? String(c).padEnd(widths[i]) : String(c).padStart(widths[i]))).join('  ');
  const f = log.figures;
  console.log(
    `\n${f.contacts} contacts, ${f.stations} stations, ${f.squares} squares, ${f.events} events on import${OWN_LOG ? ` (${OWN_LOG})` : ''}; ${runs.length} runs`,
  );
  console.log(
    `load average ${loads.before.map((x) => x.toFixed(2)).join(' ')} before, ${loads.after.map((x) => x.toFixed(2)).join(' ')} after, ${cpus().length} CPUs; host on cores ${CORES || 'all'}`,
  );
  console.log('ms: from the click to the first frame drawn with the content (the table from the frame that showed "Done");');
  console.log("RSS: the host's VmRSS after the step; peak: its VmHWM during the step (started afresh before each); goals in MiB\n");
  console.log(line(head));
  console.log(line(widths.map((w) => '-'.repeat(w))));
  for (const l of lines) console.log(line(l));
}

async function main() {
  const loads = { before: loadavg() };
  const folder = mkdtempSync(join(tmpdir(), 'korvale-after-import-'));
  try {
    const log = writeLog(folder);
    const runs = [];
    for (let i = 0; i < RUNS; i++) {
      runs.push(await run(log));
      console.error(`korvale: run ${i + 1} of ${RUNS} done`);
    }
    loads.after = loadavg();
    printTable(log, runs, loads);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});

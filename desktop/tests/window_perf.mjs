// Measures the real window (WebKitGTK, the custom schemes) on a logbook of
// generated contacts (100,000 unless KORVALE_PERF_CONTACTS says otherwise):
// the first screen from the program's start, the context of the busiest call
// on the work screen, a page of 1000 rows on the log screen and the log's map
// tab opened for the first time. Nothing is asserted: it prints a table of
// medians over KORVALE_PERF_RUNS runs (5) and the machine's load. `make
// bench-window` runs it inside xvfb-run and a private Secret Service, where
// the logbook's key lives.
//   node --experimental-websocket window_perf.mjs DESKTOP_BINARY MAKE_LOG_BINARY [OTHER_DESKTOP_BINARY]
//
// Each run is a program of its own: the first screen, the context (after
// one call typed to warm up), the log screen and at once its map tab, then
// the table again and its page of 1000 rows.
//
// The window's page cannot be given a script before its own, so the probe
// goes in once the page has loaded: it wraps fetch (the host's invoke calls
// it for every command) and JSON.parse, and reads the host's Server-Timing.
// Each number runs from the input (dispatched by this script) to the first
// frame drawn with the answer in it; the request splits into the back end's
// answer (the floor), writing its text, the way there and back, reading the
// body and JSON.parse.
//
// The first screen runs from starting the program to the first frame with the
// entry line ready to save and the recent rows listed, on the logbook a first
// start has already opened (the page's language chosen). Its probe goes in as soon as the inspector lists
// the page, which is before the page's script has asked the back end for
// anything; requests it missed are taken from the page's resource timing.
// Beside the request it splits into launch (the program's start to the page's
// navigation) and load (the navigation to the page's first command, the
// page's files served, parsed and run).
//
// After the map tab, its floor: the map library alone drawing the same style
// and features in a box of the same size, in the same window, from `new
// Map` to its first idle (web/tests/perf/map-floor.mjs), and again with the
// log's squares taken out, the built-in world alone; and once more in a
// program of its own, where a run clicks the map tab, before the map
// library has drawn the log's squares. KORVALE_PERF_FRAMES
// lists their frames too, from `new Map`.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

import { mapFloor } from '../../web/tests/perf/map-floor.mjs';
import { launchWindow, settled, sleep } from './inspector.mjs';

const [binary, makeLog, other] = process.argv.slice(2);
if (!binary || !makeLog) throw new Error('usage: window_perf.mjs DESKTOP_BINARY MAKE_LOG_BINARY [OTHER_DESKTOP_BINARY]');
// With a second program, the runs alternate between the two on the same
// logbook, so that a busy machine weighs on both alike.
const binaries = other ? [binary, other] : [binary];
const RUNS = Number(process.env.KORVALE_PERF_RUNS ?? 5);
const CONTACTS = Number(process.env.KORVALE_PERF_CONTACTS ?? 100_000);
// KORVALE_PERF_VERBOSE=1 lists each first screen's requests.
const VERBOSE = !!process.env.KORVALE_PERF_VERBOSE;
const FRAMES = !!process.env.KORVALE_PERF_FRAMES;
// KORVALE_PERF_PROFILE=1: the page's script from the map tab's click to the
// map drawn, sampled by the inspector, as the functions that took most time;
// KORVALE_PERF_PROFILE_FILE=FILE keeps the samples as JSON.
const PROFILE = !!process.env.KORVALE_PERF_PROFILE;
// KORVALE_PERF_CPU=1: the time on a core of each thread of the program and
// of its web processes, from the map tab's click to the map drawn and over
// each floor, by process and thread name, sampled from /proc every 20 ms.
const CPU = !!process.env.KORVALE_PERF_CPU;

// Inside the page, as the text of a function.
function probe() {
  if (window.__probe) return true;
  const p = { requests: [], result: null };
  window.__probe = p;
  const parse = JSON.parse;
  const realFetch = window.fetch.bind(window);
  window.fetch = async (url, init) => {
    let kind = String(url).split('?')[0].split('/').pop();
    try {
      kind = parse(init?.body ?? '{}')?.request?.command ?? kind;
    } catch {
      // not JSON: the name of the command stands
    }
    const entry = { kind, sent: performance.now() };
    p.requests.push(entry);
    const response = await realFetch(url, init);
    entry.headers = performance.now();
    for (const m of (response.headers.get('Server-Timing') ?? '').matchAll(/(\w+);dur=([\d.]+)/g)) entry[m[1]] = Number(m[2]);
    const text = response.text.bind(response);
    response.text = async () => {
      const t = await text();
      entry.body = performance.now();
      entry.text = t;
      return t;
    };
    return response;
  };
  JSON.parse = function (text, reviver) {
    const value = parse.call(JSON, text, reviver);
    const entry = p.requests.find((r) => r.text === text);
    if (entry) {
      entry.parsed = performance.now();
      entry.kb = text.length / 1024;
      delete entry.text;
    }
    return value;
  };
  const afterPaint = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
      }),
    );
  const text = (selector, root = document) => root.querySelector(selector)?.textContent ?? null;
  const conditions = {
    context({ call }, w) {
      const panel = document.querySelector('.contact-context');
      if (!panel || text('.context-call', panel) !== call || !w.parsed('contact_history')) return false;
      const hint = text('.station-contacts h3 .hint', panel);
      return !!hint && hint !== 'History…' && !!panel.querySelector('table.slot-grid') && !!panel.querySelector('.history-rows li');
    },
    firstScreen: () =>
      location.protocol === 'korvale:' &&
      !!document.querySelector('form.entry-line button.save:not([disabled])') &&
      !!document.querySelector('.recent-rows tbody tr'),
    map(_args, w) {
      if (document.querySelector('.map-no-webgl')) throw new Error('the window offers no WebGL');
      const canvas = document.querySelector('.log-map-canvas');
      return !!canvas?.querySelector('canvas') && canvas.getAttribute('aria-busy') === 'false' && w.parsed('map_rows');
    },
    noContext: () => !!document.querySelector('.contact-context') && !document.querySelector('.contact-context .context-call'),
    // The table shown, whichever page: coming back from the map, a page
    // already read shows without a loading state to wait for.
    table() {
      const range = text('nav.paging .range');
      return !!document.querySelector('table.log-table tbody tr') && range !== null && range !== 'Loading…';
    },
    // A fast answer can show the new page in the same frame as its loading
    // state, or none: a changed range stands for it.
    rows(_args, w) {
      const range = text('nav.paging .range');
      if (range === 'Loading…') w.sawLoading = true;
      return (w.sawLoading || range !== w.range) && range !== null && range !== 'Loading…' && w.parsed('rows');
    },
  };
  const setValue = (el, value) => {
    const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
    el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
  };
  const actions = {
    async type({ selector, value }) {
      const el = document.querySelector(selector);
      el.focus();
      for (let i = 1; i <= value.length; ++i) {
        if (i > 1) await new Promise((r) => setTimeout(r, 70)); // a quick operator
        p.input = performance.now();
        setValue(el, value.slice(0, i));
      }
    },
    async set({ selector, value }) {
      p.input = performance.now();
      setValue(document.querySelector(selector), value);
    },
    // The program's start, on the page's clock.
    async started({ at }) {
      p.input = at - performance.timeOrigin;
    },
    async click({ selector }) {
      p.input = performance.now();
      document.querySelector(selector).click();
    },
  };
  // Starts a measurement; its result lands in p.result.
  p.measure = (name, args, action) => {
    p.result = null;
    const since = action.kind === 'started' ? -Infinity : performance.now();
    if (action.kind === 'started' && conditions[name](args, { parsed: () => true })) {
      p.result = { error: 'the probe came in after the first screen was drawn' };
      return true;
    }
    const w = { sawLoading: false, range: text('nav.paging .range'), parsed: (kind) => p.requests.some((r) => r.kind === kind && r.sent >= since && r.parsed !== undefined) };
    let done = false;
    const check = () => {
      if (done) return;
      try {
        if (!conditions[name](args, w)) return;
      } catch (e) {
        done = true;
        observer.disconnect();
        p.result = { error: String(e) };
        return;
      }
      done = true;
      observer.disconnect();
      const seen = performance.now();
      afterPaint().then((drawn) => {
        // Commands sent before the probe came in, from the resource timing.
        const early = performance
          .getEntriesByType('resource')
          .filter((e) => e.name.startsWith('ipc:'))
          .map((e) => e.startTime);
        p.result = { input: p.input, seen, drawn, requests: p.requests.filter((r) => r.sent >= since), firstCommand: Math.min(...early, ...p.requests.map((r) => r.sent)) };
      });
    };
    const observer = new MutationObserver(check);
    observer.observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    const timer = setInterval(() => (done ? clearInterval(timer) : check()), 20);
    actions[action.kind](action).catch((e) => (p.result = { error: String(e) }));
    return true;
  };
  return true;
}

// KORVALE_PERF_FRAMES=1: what the page does from the map tab's click to the
// map drawn, frame by frame: each animation frame's script and the time in
// its WebGL calls (the software renderer runs them as they are made), and
// the replies of the map library's workers that came in between (a tile of
// which source, the data of a source) with the time their handlers took.
function frameProbe() {
  if (window.__frames) return true;
  const f = { events: [], on: false };
  window.__frames = f;
  const now = () => performance.now();
  const raf = window.requestAnimationFrame.bind(window);
  let frame = null;
  window.requestAnimationFrame = (cb) => {
    // Who asked for the frame, for the frames that draw.
    const asker = f.on ? String(new Error().stack).split('\n').slice(1, 14).map((l) => l.replace(/@.*\/([^/]+)$/, '@$1')).join(' < ') : '';
    return raf((t) => {
      if (!f.on) return cb(t);
      const outer = frame;
      const mine = { kind: 'frame', start: now(), gl: 0, calls: 0, draws: 0, slow: {}, asker };
      frame = mine;
      try {
        return cb(t);
      } finally {
        mine.end = now();
        frame = outer;
        if (mine.calls > 0 || mine.end - mine.start > 2) f.events.push(mine);
      }
    });
  };
  // Each program named by what its shaders draw, for the time of its draws.
  const sources = new WeakMap();
  const programs = new WeakMap();
  let program = '';
  const nameOf = (text) => {
    if (text.includes('outline_color')) return 'fill outline';
    if (text.includes('v_width2')) return 'line';
    if (text.includes('stroke_color')) return 'circle';
    return 'fill, background or mask';
  };
  const glTimed = (proto) => {
    const { shaderSource, attachShader, useProgram } = proto;
    proto.shaderSource = function (shader, text) {
      sources.set(shader, text);
      return shaderSource.call(this, shader, text);
    };
    proto.attachShader = function (p, shader) {
      programs.set(p, `${programs.get(p) ?? ''}${sources.get(shader) ?? ''}`);
      return attachShader.call(this, p, shader);
    };
    proto.useProgram = function (p) {
      program = p ? nameOf(programs.get(p) ?? '') : '';
      return useProgram.call(this, p);
    };
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (typeof d.value !== 'function' || name === 'constructor') continue;
      const real = d.value;
      proto[name] = function (...args) {
        if (!f.on) return real.apply(this, args);
        const t0 = now();
        try {
          return real.apply(this, args);
        } finally {
          const dt = now() - t0;
          const into = frame ?? (f.outside ??= { gl: 0, calls: 0, draws: 0, slow: {} });
          into.gl += dt;
          into.calls += 1;
          if (name.startsWith('draw')) {
            into.draws += 1;
            into.byProgram ??= {};
            into.byProgram[program] = (into.byProgram[program] ?? 0) + dt;
          }
          if (dt > 0.5) into.slow[name] = (into.slow[name] ?? 0) + dt;
        }
      };
    }
  };
  if (window.WebGL2RenderingContext) glTimed(WebGL2RenderingContext.prototype);
  if (window.WebGLRenderingContext) glTimed(WebGLRenderingContext.prototype);
  // The workers may be older than this probe (the path map made them), so
  // their prototype is wrapped.
  const asked = new Map();
  const W = Worker.prototype;
  const post = W.postMessage;
  W.postMessage = function (msg, ...rest) {
    if (f.on && msg && typeof msg === 'object' && msg.id !== undefined && msg.type !== '<response>') {
      const c = msg.data?.tileID?.canonical;
      asked.set(msg.id, { type: msg.type, source: msg.data?.source ?? msg.data?.type ?? '', uid: c ? `${c.z}/${c.x}/${c.y}` : '', sent: now() });
    }
    return post.call(this, msg, ...rest);
  };
  const add = W.addEventListener;
  W.addEventListener = function (type, listener, ...rest) {
    if (type !== 'message') return add.call(this, type, listener, ...rest);
    return add.call(
      this,
      type,
      (e) => {
        if (!f.on) return listener(e);
        const t0 = now();
        try {
          return listener(e);
        } finally {
          const m = e.data ?? {};
          const q = m.type === '<response>' ? asked.get(m.id) : null;
          f.events.push({ kind: 'worker', start: t0, end: now(), type: q ? `${q.type} ${q.source} ${q.uid}` : String(m.type), sent: q?.sent });
        }
      },
      ...rest,
    );
  };
  // Where the page's thread is held: a message to itself every turn, and
  // each turn that took long.
  const ch = new MessageChannel();
  let last = now();
  ch.port1.onmessage = () => {
    const t = now();
    if (f.on && t - last > 8) f.events.push({ kind: 'busy', start: last, end: t });
    last = t;
    ch.port2.postMessage(null);
  };
  ch.port2.postMessage(null);
  return true;
}

// When the map library is called on the log map, in the page's clock: its
// `new Map` (the style set), its style loaded, loaded, each idle, and the
// log's squares given to it; through the classes that mapFloor's keepClass
// kept. Undone by window.__mapMarksUndo.
function markLibrary() {
  const M = window.__korvaleFloorClass;
  const S = window.__korvaleFloorSource;
  if (!M || !S) throw new Error('no map classes kept');
  const marks = (window.__mapMarks = []);
  const note = (what) => marks.push({ what, at: performance.now() });
  const ours = (map) => !!map.getContainer?.()?.classList.contains('log-map-canvas');
  const { setStyle, fire } = M.prototype;
  const { setData } = S.prototype;
  M.prototype.setStyle = function (...args) {
    if (ours(this)) note('new Map');
    return setStyle.apply(this, args);
  };
  M.prototype.fire = function (event, ...args) {
    const type = typeof event === 'string' ? event : event?.type;
    if ((type === 'style.load' || type === 'load' || type === 'idle') && ours(this)) note(type);
    return fire.call(this, event, ...args);
  };
  S.prototype.setData = function (data, ...args) {
    if (this.id === 'marks' && data?.features?.length && ours(this.map)) note('squares given');
    return setData.call(this, data, ...args);
  };
  window.__mapMarksUndo = () => {
    Object.assign(M.prototype, { setStyle, fire });
    S.prototype.setData = setData;
  };
  return true;
}

// The map tab's steps from the click, from markLibrary's notes and the
// map_rows request.
function libraryTimeline(m, marks) {
  const first = (what, after = -Infinity) => marks.find((x) => x.what === what && x.at >= after)?.at;
  const rows = [...m.requests].reverse().find((r) => r.kind === 'map_rows');
  const given = first('squares given');
  const steps = {
    newMap: first('new Map'),
    styleLoaded: first('style.load'),
    loaded: first('load'),
    rowsSent: rows?.sent,
    rowsParsed: rows?.parsed,
    squaresGiven: given,
    idleAfter: given === undefined ? undefined : first('idle', given),
    seen: m.seen,
    drawn: m.drawn,
  };
  return Object.fromEntries(Object.entries(steps).map(([k, v]) => [k, v === undefined ? NaN : v - m.input]));
}

function printFrames(fr, input, drawn) {
  const at = (t) => Math.round(t - input);
  let frameSum = 0;
  let glSum = 0;
  let n = 0;
  for (const e of fr.events.sort((a, b) => a.start - b.start)) {
    if (e.start > drawn) break;
    if (e.end < input) continue;
    if (e.kind === 'frame') {
      n += 1;
      frameSum += e.end - e.start;
      glSum += e.gl;
      const slow = Object.entries(e.slow).map(([k, v]) => `${k} ${Math.round(v)}`).join(', ');
      console.log(`  frame ${at(e.start)}-${at(e.end)} (${Math.round(e.end - e.start)} ms): ${e.draws} draws, ${e.calls} GL calls ${Math.round(e.gl)} ms${slow ? ` [${slow}]` : ''}`);
      if (e.draws > 0 && process.env.KORVALE_PERF_FRAMES === 'askers') console.log(`    asked by ${e.asker}`);
      const by = Object.entries(e.byProgram ?? {}).filter(([, v]) => v >= 1);
      if (by.length) console.log(`    draws by program: ${by.map(([k, v]) => `${k} ${Math.round(v)}`).join(', ')}`);
    } else if (e.kind === 'busy') console.log(`  busy ${at(e.start)}-${at(e.end)} (${Math.round(e.end - e.start)} ms)`);
    else console.log(`  worker ${at(e.start)} +${(e.end - e.start).toFixed(1)} ms: ${e.type}${e.sent ? ` (asked ${at(e.sent)})` : ''}`);
  }
  console.log(`  ${n} frames, ${Math.round(frameSum)} ms in them, ${Math.round(glSum)} ms of it in WebGL; outside frames ${Math.round(fr.outside?.gl ?? 0)} ms WebGL in ${fr.outside?.calls ?? 0} calls ${JSON.stringify(fr.outside?.slow ?? {})}`);
}

// Samples by function, where each stack stopped (self) and anywhere in it
// (total). The window's profiler leaves the samples' times at 0; it samples
// about once a millisecond while script runs.
function printProfile(samples) {
  const traces = samples?.stackTraces ?? [];
  const self = new Map();
  const total = new Map();
  const key = (f) => `${f.name || '(anonymous)'} ${String(f.url ?? '').split('/').pop()}:${f.line}:${f.column}`;
  for (const t of traces) {
    const frames = t.stackFrames ?? [];
    if (frames.length) self.set(key(frames[0]), (self.get(key(frames[0])) ?? 0) + 1);
    for (const k of new Set(frames.map(key))) total.set(k, (total.get(k) ?? 0) + 1);
  }
  const top = (m, n) => [...m].sort((a, b) => b[1] - a[1]).slice(0, n);
  console.log(`profile: ${traces.length} samples`);
  for (const [k, v] of top(self, 30)) console.log(`  self ${v} ${k}`);
  for (const [k, v] of top(total, 40)) console.log(`  total ${v} ${k}`);
}

// Samples each thread's time on a core (schedstat, ns) of `root` and the
// processes under it, until stopped; `between(from, to)` (ms since the epoch)
// answers ms by "process/thread" name over the samples that enclose it.
function cpuSampler(root) {
  const read = (path) => {
    try {
      return readFileSync(path, 'utf8');
    } catch {
      return null;
    }
  };
  const parents = new Map();
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    const stat = read(`/proc/${pid}/stat`);
    if (stat) parents.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
  }
  const pids = [root];
  for (let i = 0; i < pids.length; ++i) for (const [pid, parent] of parents) if (parent === pids[i]) pids.push(pid);
  const names = new Map(pids.map((pid) => [pid, (read(`/proc/${pid}/comm`) ?? '?').trim()]));
  const samples = [];
  const threadNames = new Map();
  const sample = () => {
    const threads = new Map();
    for (const pid of pids) {
      let tids = [];
      try {
        tids = readdirSync(`/proc/${pid}/task`);
      } catch {
        continue;
      }
      for (const tid of tids) {
        const ns = Number((read(`/proc/${pid}/task/${tid}/schedstat`) ?? '').split(' ')[0]);
        if (Number.isNaN(ns)) continue;
        const key = `${pid}/${tid}`;
        if (!threadNames.has(key)) threadNames.set(key, `${names.get(pid)}/${(read(`/proc/${pid}/task/${tid}/comm`) ?? '?').trim()}`);
        threads.set(key, { name: threadNames.get(key), ns });
      }
    }
    samples.push({ at: Date.now(), threads });
  };
  sample();
  const timer = setInterval(sample, 20);
  return {
    stop: () => clearInterval(timer),
    between(from, to) {
      const first = samples.findLast((s) => s.at <= from) ?? samples[0];
      const last = samples.find((s) => s.at >= to) ?? samples.at(-1);
      const out = new Map();
      for (const [tid, { name, ns }] of last.threads) {
        const ms = (ns - (first.threads.get(tid)?.ns ?? 0)) / 1e6;
        if (ms > 0) out.set(name, (out.get(name) ?? 0) + ms);
      }
      return { wall: last.at - first.at, byThread: [...out].sort((a, b) => b[1] - a[1]) };
    },
  };
}

function printCpu(what, { wall, byThread }) {
  const sum = byThread.reduce((n, [, ms]) => n + ms, 0);
  const top = byThread.filter(([, ms]) => ms >= 5).map(([name, ms]) => `${name} ${Math.round(ms)}`);
  console.log(`cpu ${what}: ${Math.round(sum)} ms on the cores in ${wall} ms: ${top.join(', ')}`);
}

// `kind` names the request to split; without it, the reply read last before
// the screen showed what was waited for.
function split(m, kind) {
  const total = m.drawn - m.input;
  const r = kind
    ? [...m.requests].reverse().find((x) => x.kind === kind)
    : m.requests.filter((x) => x.parsed !== undefined && x.parsed <= m.seen).sort((a, b) => a.parsed - b.parsed).pop();
  if (!r) return { total };
  const out = { total, wait: r.sent - m.input, request: r.parsed - r.sent, draw: m.drawn - r.parsed, render: m.seen - r.parsed, frame: m.drawn - m.seen, kb: r.kb };
  if (r.answer !== undefined) {
    out.answer = r.answer;
    out.write = r.write;
    out.transfer = r.headers - r.sent - r.answer - r.write;
  }
  out.body = r.body - r.headers;
  out.parse = r.parsed - r.body;
  out.kind = r.kind;
  return out;
}

const median = (xs) => {
  const s = xs.filter((x) => x !== undefined && !Number.isNaN(x)).sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

const scratch = mkdtempSync(join(tmpdir(), 'korvale-window-perf-'));
const loads = { before: loadavg() };
// KORVALE_PERF_LOG=FILE.adi: the logbook of that file's contacts instead of generated ones.
const own = process.env.KORVALE_PERF_LOG ? ['--log', process.env.KORVALE_PERF_LOG] : [];
const made = spawnSync(makeLog, [join(scratch, 'data'), String(CONTACTS), ...own], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
if (made.status !== 0) throw new Error(`korvale_make_log ended with ${made.status}`);
const log = JSON.parse(made.stdout.trim().split('\n').pop());
const env = { XDG_CONFIG_HOME: join(scratch, 'config'), GTK_USE_PORTAL: '0' };
const launch = (program) => launchWindow(program, join(scratch, 'data'), env);
const workScreen = "!!document.querySelector('form.entry-line button.save:not([disabled])') && !!document.querySelector('.recent-rows tbody tr')";

// Starts a measurement in the page and waits for its result.
const measurer =
  ({ until, evaluate }) =>
  async (name, args, action) => {
    await until('the probe', () => evaluate(`(${probe.toString()})()`));
    await evaluate(`window.__probe.measure(${JSON.stringify(name)}, ${JSON.stringify(args)}, ${JSON.stringify(action)})`);
    const result = await until(`${name}`, async () => JSON.parse((await evaluate('JSON.stringify(window.__probe.result)')) ?? 'null'), 120);
    if (result.error) throw new Error(result.error);
    return result;
  };

// With VERBOSE, a measurement's requests, in ms from its input.
function list(what, m) {
  if (!VERBOSE) return;
  const at = (t) => Math.round(t - m.input);
  console.log(`${what}: seen ${at(m.seen)}, drawn ${at(m.drawn)}`);
  for (const r of m.requests) console.log(`  ${r.kind}: sent ${at(r.sent)}, answer ${Math.round(r.answer ?? NaN)}, parsed ${at(r.parsed ?? NaN)}, ${Math.round(r.kb ?? 0)} KB`);
}

// From the program's start: the probe goes into the page's own document as
// soon as the inspector reaches it.
async function firstScreen({ until, evaluate, spawned }) {
  const action = JSON.stringify({ kind: 'started', at: spawned });
  await until(
    'the probe at the start',
    () => evaluate(`location.protocol === 'korvale:' && (${probe.toString()})() && window.__probe.measure('firstScreen', {}, ${action})`),
    120,
    5,
  );
  const m = await until('the first screen', async () => JSON.parse((await evaluate('JSON.stringify(window.__probe.result)')) ?? 'null'), 600);
  if (m.error) throw new Error(m.error);
  if (VERBOSE) console.log(`first screen: navigation ${Math.round(-m.input)}, first command ${Math.round(m.firstCommand - m.input)} ms after the start`);
  list('first screen', m);
  return { ...split(m, null), launch: -m.input, load: m.firstCommand };
}

const mapTab = '.log-screen .view-tabs [role=tab]:nth-child(2)';
const tableTab = '.log-screen .view-tabs [role=tab]:nth-child(1)';
const call = 'form.entry-line input.call-input';
const perPage = 'nav.paging > label select';

// The inspector's socket closes on a long message to the page (256 KB
// already): the style goes to and fro in slices.
const SLICE = 32 * 1024;

// A run up to the map tab's click: the first screen, the context, the log
// screen; `onWork` runs on the work screen before it is left.
async function toTheLog(app, into, onWork = async () => {}) {
  into.start.push(await firstScreen(app));
  const measure = measurer(app);
  for (let i = 0; i < 3; ++i) {
    await measure('noContext', {}, { kind: 'set', selector: call, value: '' });
    const m = await measure('context', { call: log.busiest.call }, { kind: 'type', selector: call, value: log.busiest.call });
    if (i > 0) into.context.push(split(m, 'contact_history'));
    if (i === 2) list('context', m);
  }
  await onWork();
  await measure('noContext', {}, { kind: 'set', selector: call, value: '' });
  await measure('table', {}, { kind: 'click', selector: 'nav.side-nav button[data-screen="dziennik"]' });
  return measure;
}

// The floor in a program of its own, taken where a run clicks the map tab:
// the map library as warm as it is at that click (the work screen's path map
// ran it), given the style, box and camera a run's log map had (`given`).
async function coldFloor(program, given, into) {
  const app = await launch(program);
  try {
    await toTheLog(app, { start: [], context: [] }, () => settled(app, `(${mapFloor.toString()})({ keepClass: true })`));
    await app.evaluate("(window.__korvaleFloorText = '', true)");
    for (let at = 0; at < given.length; at += SLICE)
      await app.evaluate(`(window.__korvaleFloorText += ${JSON.stringify(given.slice(at, at + SLICE))}, true)`, { seconds: 30 });
    await app.evaluate('(window.__korvaleFloorGiven = JSON.parse(window.__korvaleFloorText), delete window.__korvaleFloorText, true)', { seconds: 30 });
    const cpu = CPU ? cpuSampler(app.pid) : null;
    const f = await settled(app, `(${mapFloor.toString()})({ given: true })`);
    if (VERBOSE) console.log(`map floor, before the map tab: ${JSON.stringify(f)}`);
    if (CPU) {
      const origin = await app.evaluate('performance.timeOrigin');
      printCpu(`map floor before the map tab, ${Math.round(f.idle)} ms`, cpu.between(origin + f.start, origin + f.start + f.idle));
      cpu.stop();
    }
    into.floorCold.push({ ...f, total: f.idle });
  } finally {
    await app.stop();
  }
}

// One program's run; its samples go into `into`. Answers the log map's
// style, box and camera, for coldFloor.
async function run(program, into) {
  const app = await launch(program);
  try {
    const measure = await toTheLog(app, into, () => settled(app, `(${mapFloor.toString()})({ keepClass: true })`));
    await app.evaluate(`(${markLibrary.toString()})()`);
    if (FRAMES) await app.evaluate(`(${frameProbe.toString()})() && (window.__frames.events = [], window.__frames.outside = null, window.__frames.on = true)`);
    let samples = null;
    if (PROFILE) {
      await app.onEvent((e) => {
        if (e.method === 'ScriptProfiler.trackingComplete') samples = e.params.samples;
      });
      await app.send('ScriptProfiler.startTracking', { includeSamples: true });
    }
    const cpu = CPU ? cpuSampler(app.pid) : null;
    const m = await measure('map', {}, { kind: 'click', selector: mapTab });
    list('map', m);
    const timeline = libraryTimeline(m, JSON.parse(await app.evaluate('(window.__mapMarksUndo(), JSON.stringify(window.__mapMarks))')));
    into.timeline.push(timeline);
    if (VERBOSE) console.log(`map tab's steps: ${Object.entries(timeline).map(([k, v]) => `${k} ${Math.round(v)}`).join(', ')}`);
    const origin = CPU ? await app.evaluate('performance.timeOrigin') : 0;
    if (CPU) printCpu(`map tab, ${Math.round(m.drawn - m.input)} ms`, cpu.between(origin + m.input, origin + m.drawn));
    if (PROFILE) {
      await app.send('ScriptProfiler.stopTracking');
      await app.until('the profile', () => samples, 60);
      if (process.env.KORVALE_PERF_PROFILE_FILE) writeFileSync(process.env.KORVALE_PERF_PROFILE_FILE, JSON.stringify(samples));
      printProfile(samples);
    }
    if (FRAMES) {
      await sleep(300);
      console.log(`map of ${program}: drawn ${Math.round(m.drawn - m.input)} ms after the click`);
      printFrames(JSON.parse(await app.evaluate('(window.__frames.on = false, JSON.stringify(window.__frames))')), m.input, m.drawn + 200);
    }
    into.map.push(split(m, 'map_rows'));
    for (const [squares, taken] of [
      [true, into.floor],
      [false, into.floorBare],
    ]) {
      if (FRAMES) await app.evaluate('(window.__frames.events = [], window.__frames.outside = null, window.__frames.on = true)');
      const f = await settled(app, `(${mapFloor.toString()})(${JSON.stringify({ squares })})`);
      if (VERBOSE) console.log(`map floor${squares ? '' : ' without the squares'}: ${JSON.stringify(f)}`);
      if (CPU) printCpu(`map floor${squares ? '' : ' without the squares'}, ${Math.round(f.idle)} ms`, cpu.between(origin + f.start, origin + f.start + f.idle));
      if (FRAMES) {
        console.log(`map floor${squares ? '' : ' without the squares'}: idle ${Math.round(f.idle)} ms after new Map`);
        printFrames(JSON.parse(await app.evaluate('(window.__frames.on = false, JSON.stringify(window.__frames))')), f.start, f.start + f.drawn);
      }
      taken.push({ ...f, total: f.idle });
    }
    cpu?.stop();
    const size = await settled(app, `(${mapFloor.toString()})({ capture: true }).then((text) => (window.__korvaleFloorText = text).length)`);
    let given = '';
    while (given.length < size) given += await app.evaluate(`window.__korvaleFloorText.slice(${given.length}, ${given.length + SLICE})`, { seconds: 30 });
    await app.evaluate('(delete window.__korvaleFloorText, true)');
    await measure('table', {}, { kind: 'click', selector: tableTab });
    for (let i = 0; i < 2; ++i) {
      into.rows.push(split(await measure('rows', {}, { kind: 'set', selector: perPage, value: '1000' }), 'rows'));
      await measure('rows', {}, { kind: 'set', selector: perPage, value: '25' });
    }
    return given;
  } finally {
    await app.stop();
  }
}

const samples = binaries.map(() => ({ start: [], context: [], rows: [], map: [], floor: [], floorBare: [], floorCold: [], timeline: [] }));
try {
  // The first start opens the logbook as a new one and chooses the language.
  const app = await launch(binary);
  try {
    await app.until('the page', () => app.evaluate("!!document.querySelector('.app-shell')"), 120);
    await app.evaluate("localStorage.setItem('korvale.language', 'en'); localStorage.setItem('korvale.seenVersion', '999.0.0'); location.reload(); true");
    await sleep(1000);
    await app.until('the work screen', () => app.evaluate(workScreen), 600);
  } finally {
    await app.stop();
  }
  for (let i = 0; i < RUNS; ++i) for (const [n, program] of binaries.entries()) await coldFloor(program, await run(program, samples[n]), samples[n]);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
loads.after = loadavg();

const cols = ['total', 'launch', 'load', 'wait', 'request', 'answer', 'write', 'transfer', 'body', 'parse', 'draw', 'render', 'frame', 'kb'];
const head = ['measurement', 'runs', 'median ms', 'min', 'max', ...cols.slice(1).map((c) => (c === 'kb' ? 'reply KB' : c))];
const fmt = (n) => (Number.isNaN(n) ? '' : Math.round(n).toString());
const tables = binaries.map((program, n) => {
  const own = samples[n];
  const rows = [
    ['start: first work screen', own.start],
    [`work: call with history (${log.busiest.call}, ${log.busiest.count} QSOs)`, own.context],
    ['log: 1000 rows per page', own.rows],
    ['log: map tab, at once after the log', own.map],
    ['log: map floor (library alone, same style and features)', own.floor],
    ['log: map floor without the squares', own.floorBare],
    ['log: map floor, a program of its own, before the map tab', own.floorCold],
  ];
  return [
    program,
    rows.map(([what, taken]) => {
      const totals = taken.map((t) => t.total);
      return [what, taken.length, fmt(median(totals)), fmt(Math.min(...totals)), fmt(Math.max(...totals)), ...cols.slice(1).map((c) => fmt(median(taken.map((t) => t[c]))))];
    }),
  ];
});
const widths = head.map((h, i) => Math.max(h.length, ...tables.flatMap(([, lines]) => lines.map((l) => String(l[i]).length))));
const line = (cells) => cells.map((c, i) => (i === 0 ? String(c).padEnd(widths[i]) : String(c).padStart(widths[i]))).join('  ');
console.log(`\nthe window, ${log.contacts} contacts`);
console.log(`load average ${loads.before.map((x) => x.toFixed(2)).join(' ')} before, ${loads.after.map((x) => x.toFixed(2)).join(' ')} after, ${cpus().length} CPUs`);
console.log('wait: input to request; request: to the parsed reply, split into answer (the back end, the floor) and write (from the host\'s');
console.log('Server-Timing), transfer (to the reply\'s headers), body (reading it) and parse (JSON.parse); draw: to the drawn frame,');
console.log('split into render (the page\'s script until the answer is in the document) and frame (style, layout and paint);');
console.log('launch: the program\'s start to the page\'s navigation; load: to the page\'s first command; the first screen\'s request');
console.log('is the reply read last before it was drawn');
for (const [program, lines] of tables) {
  console.log(`\n${program}`);
  console.log(line(head));
  console.log(line(widths.map((w) => '-'.repeat(w))));
  for (const l of lines) console.log(line(l));
}
// The map tab's steps, in ms from the click.
for (const [n, program] of binaries.entries()) {
  const taken = samples[n].timeline;
  const range = (key) => {
    const xs = taken.map((t) => t[key]);
    return `${fmt(median(xs))} (${fmt(Math.min(...xs))}–${fmt(Math.max(...xs))})`;
  };
  console.log(`${other ? `${program}: ` : ''}map tab, from the click: ${Object.keys(taken[0] ?? {}).map((k) => `${k} ${range(k)}`).join(', ')}`);
}
// The floors' own steps, in ms from `new Map`.
// owed: the live map's frames still being drawn when the floor began.
const steps = ['constructed', 'styleLoaded', 'loaded', 'idle', 'drawn', 'owed'];
for (const [n, program] of binaries.entries()) {
  for (const [what, taken] of [
    ['map floor', samples[n].floor],
    ['map floor without the squares', samples[n].floorBare],
    ['map floor before the map tab', samples[n].floorCold],
  ]) {
    const range = (key) => {
      const xs = taken.map((t) => t[key]);
      return `${fmt(median(xs))} (${fmt(Math.min(...xs))}–${fmt(Math.max(...xs))})`;
    };
    console.log(
      `${other ? `${program}: ` : ''}${what}, ${taken[0]?.squares ?? 0} squares, ${taken[0]?.features ?? 0} features of the log: ${steps
        .filter((k) => taken.some((t) => t[k] !== undefined))
        .map((k) => `${k} ${range(k)}`)
        .join(', ')}`,
    );
  }
}

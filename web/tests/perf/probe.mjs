// The page's side of the measurements in Chromium: a probe installed
// before the page's own scripts (installProbe, through the context's init
// script), and measure(), which runs an action and waits on a named
// condition until the frame that shows it has been drawn.

// Inside the page: the time of the last input, the requests sent with their
// send and reply times, long tasks, and a watcher that resolves once a
// condition holds and the frame showing it has been drawn.
export function installProbe() {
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
    // A screen's content: for each [selector, pattern] some element that
    // matches the selector, is rendered, and whose text matches the pattern
    // (a regular expression's source; any text when empty), and every
    // request sent since the watch began answered.
    // With `kinds`, only the requests of those kinds are waited for.
    shown({ all, kinds }, watch) {
      const found = all.every(([selector, pattern]) =>
        [...document.querySelectorAll(selector)].some(
          (e) => e.checkVisibility() && (!pattern || new RegExp(pattern).test(e.textContent.replace(/\s+/g, ' ').trim())),
        ),
      );
      return found && probe.requests.every((r) => r.sent < watch.since || r.replied !== undefined || (kinds && !kinds.includes(r.kind)));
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

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

// The parts of one measurement: the wait before the request of `kind`, the
// request, and what follows its reply up to the drawn frame. The request
// splits into the host's answer (the back end, the floor) and the writing
// of its text, the way there and back (queues, compression, transfer), and
// the page's reading of the reply (decoding and JSON.parse).
export function split(m, kind) {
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

export async function measure(page, name, args, act) {
  await page.evaluate(([n, a]) => window.__probe.watch(n, a), [name, args]);
  await act();
  return page.evaluate(() => window.__probe.pending);
}

// A page of the host with the probe installed, 1400 by 900, its errors
// going to `problems`, with English and no release notes stored for its
// next load (the caller reloads it where it wants to start).
export async function openProbedPage(host, problems) {
  await host.context.addInitScript(installProbe);
  const page = await host.context.newPage();
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto(host.url);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  return page;
}

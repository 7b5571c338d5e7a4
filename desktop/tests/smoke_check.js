// The page's half of the window's smoke test: gtk_smoke.sh starts
// `korvale-desktop --smoke-test smoke_check.js`, and the window evaluates
// this script in the page on every tick once the page has loaded and its
// set_language call has reached the back end. It answers null while the
// checks are still under way, "ok" when all of them passed, or the reason
// of the first that failed; the window prints the outcome and closes the
// file dialog that pick_adif opens.
//
// Rendered views, and a content policy in force: it refuses eval. Command
// names arrive decoded exactly once. A request reaches the logbook, and one
// from a view of another logbook is refused. A pick opens the system's file
// dialog, and closing it answers null.
(() => {
  let policy = false;
  try {
    new Function('return 1')();
  } catch (e) {
    policy = true;
  }
  const host = window.__KORVALE_HOST__;
  if (window.__smokeName === undefined) {
    window.__smokeName = null;
    host.invoke('100%41', {}).catch((e) => {
      window.__smokeName = e;
    });
  }
  if (window.__smokeRequest === undefined) {
    window.__smokeRequest = null;
    const ask = (logbook) =>
      host.invoke('desktop_request', { logbook, request: { command: 'snapshot' } }).then(
        (v) => ({ v }),
        (e) => ({ e }),
      );
    Promise.all([ask('main'), ask('another')]).then((r) => {
      window.__smokeRequest =
        typeof r[0].v === 'object' &&
        r[0].v !== null &&
        typeof r[1].e === 'string' &&
        (r[1].e.startsWith('logbook changed') || r[1].e.startsWith('dziennik zmieni'));
    });
  }
  if (window.__smokeName === null || window.__smokeRequest === null) return null;
  if (window.__smokeName !== 'Command 100%41 not found') return 'a command name was decoded more than once';
  if (window.__smokeRequest !== true) return 'desktop_request gave no snapshot, or no refusal for another logbook';
  if (window.__smokePick === undefined) {
    window.__smokePick = null;
    host.invoke('pick_adif', { logbook: 'main' }).then(
      (v) => {
        window.__smokePick = v === null ? 'cancelled' : JSON.stringify(v);
      },
      (e) => {
        window.__smokePick = 'error: ' + e;
      },
    );
  }
  if (window.__smokePick === null) return null;
  if (window.__smokePick !== 'cancelled') return 'pick_adif did not answer null when its dialog was closed';
  if (document.getElementById('root').childElementCount === 0) return null;
  return policy ? 'ok' : 'the page runs without its content policy';
})();

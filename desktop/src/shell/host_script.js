// Runs before any script of the page. Gives the page what it expects of the
// desktop shell: the marker, invoke, callback ids and event delivery.
// window.__KORVALE_CONFIG__ = {ipc: base URL of the command channel,
//                              events: URL of the event stream, or absent
//                              when the host delivers events itself}.
(() => {
  if (window.__KORVALE_HOST__) return;
  const config = window.__KORVALE_CONFIG__ || {};
  const client = (globalThis.crypto && crypto.randomUUID)
    ? crypto.randomUUID()
    : String(Date.now()) + String(Math.random()).slice(2);
  const callbacks = new Map();
  let nextCallback = 1;

  function transformCallback(fn, once) {
    const id = nextCallback++;
    callbacks.set(id, { fn, once: !!once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // message: {event, id, payload}
  function deliver(id, message) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    try {
      entry.fn(message);
    } catch (error) {
      console.error(error);
    }
  }

  async function invoke(command, args) {
    const url = config.ipc + encodeURIComponent(command) + '?client=' + encodeURIComponent(client);
    let response;
    try {
      // A plain text body keeps the request simple: no preflight is needed
      // across the window's two schemes.
      response = await fetch(url, { method: 'POST', body: JSON.stringify(args === undefined ? {} : args) });
    } catch (error) {
      throw String(error && error.message ? error.message : error);
    }
    const type = response.headers.get('Content-Type') || '';
    let value;
    if (type.startsWith('application/octet-stream')) {
      value = await response.arrayBuffer();
    } else {
      const text = await response.text();
      try {
        value = JSON.parse(text);
      } catch {
        value = text;
      }
    }
    if (!response.ok) throw value;
    return value;
  }

  if (config.events) {
    const source = new EventSource(config.events + '?client=' + encodeURIComponent(client));
    source.onmessage = (e) => {
      let m;
      try {
        m = JSON.parse(e.data);
      } catch {
        return;
      }
      deliver(m.handler, { event: m.event, id: m.id, payload: m.payload });
    };
  }

  Object.defineProperty(window, '__KORVALE_HOST__', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback, deliver, client }),
    writable: false,
    configurable: false,
  });
})();

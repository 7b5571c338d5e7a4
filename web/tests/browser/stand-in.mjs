// Answers, inside the page, the commands and request kinds that the back
// end of this build does not serve yet ("Command x not found", "The request
// `x` is not available in this version yet."). Everything the back end
// serves goes to it unchanged; window.__standIn.used lists what was answered
// here, so a test can say what it did not reach.
export function installStandIn() {
  const KEY = '__korvale_stand_in';
  const load = () => {
    try {
      return JSON.parse(localStorage.getItem(KEY) ?? 'null');
    } catch {
      return null;
    }
  };
  const fresh = () => ({
    device: null,
    collection: null,
    name: 'Osobisty',
    listener: false,
    active: 'main',
    others: [],
  });
  // A test that ends stops the stand-in, so no late answer of that page
  // carries its state into the next test.
  const save = (s) => window.__standIn.stopped || localStorage.setItem(KEY, JSON.stringify(s));
  const used = new Set();
  const calls = [];
  window.__standIn = { used, calls, delays: {} };
  // A second logbook on this computer, for the tests of the logbook menu.
  window.__standIn.addOther = (other) => {
    const s = load() ?? fresh();
    s.others.push(other);
    save(s);
  };

  const snapshot = (s) => ({
    collection: s.collection,
    device: s.device,
    devices: s.device ? [{ device: s.device, address: null, internet_route: false, revoked: false, hidden: false, sync: null }] : [],
    sync_preferences: { enabled: true, start_on_launch: false, lan: false, internet: false, retry_seconds: 300, version: 1 },
    counts: { active: 0, conflicts: 0, trash: 0, review: 0 },
    pairing: { code: null, addresses: [], attempts_remaining: 0, open_seconds: null, pending: null, asking: null, failed: null },
    wsjtx: { preferences: { enabled: false, port: 2237, multicast: '' }, status: { listening: false } },
    rig: { preferences: { enabled: false, host: '127.0.0.1', port: 4532 }, status: { polling: false } },
    rotor: { preferences: { enabled: false, host: '127.0.0.1', port: 4533 }, status: { polling: false } },
    operating: { station_callsign: '', references: [], contest_id: '' },
    presets: [],
    logbook: s.name,
    listener: s.listener,
    backup_warning: null,
  });

  const requests = {
    snapshot: (s) => snapshot(s),
    init: (s, r) => {
      s.device = { id: 'b3c1d8e2-5f4a-4c6b-8d2e-1a9f7c3b5e60', name: r.name, signing_key: '', transport_key: '' };
      if (!r.join_device) {
        s.collection = { collection: 'c4e2f9a1-7b3d-4e5f-a6c8-9d0b1e2f3a45' };
        s.name = r.logbook ?? s.name;
        s.listener = r.listener;
      }
      return snapshot(s);
    },
    rename_logbook: (s, r) => {
      s.name = r.name.trim();
      return snapshot(s);
    },
    check_update: () => ({ enabled: true, latest: null, newer: false, current: '0.48.1' }),
    network: (s) => snapshot(s),
    set_sync_preferences: (s) => snapshot(s),
    reviews: () => ({}),
    sync: () => [],
  };
  const commands = {
    logbooks: (s) => [
      { id: s.active, name: s.name, active: true, unreadable: false },
      ...s.others.filter((o) => o.id !== s.active).map((o) => ({ id: o.id, name: o.name, active: false, unreadable: false })),
    ],
    switch_logbook: (s, a) => {
      const target = s.others.find((o) => o.id === a.id);
      if (!target) throw 'unknown logbook';
      s.others = s.others.filter((o) => o.id !== a.id).concat([{ id: s.active, name: s.name, contacts: 0, devices: 0, holds_key: true }]);
      s.active = target.id;
      s.name = target.name;
      return null;
    },
    logbook_removal: (s, a) => {
      const o = s.others.find((x) => x.id === a.id);
      if (!o) throw 'unknown logbook';
      return { name: o.name, contacts: o.contacts, devices: o.devices, elsewhere: false, holds_key: o.holds_key };
    },
    delete_logbook: (s, a) => {
      const o = s.others.find((x) => x.id === a.id);
      if (!o || a.name.trim() !== o.name) throw "type the logbook's name exactly";
      s.others = s.others.filter((x) => x !== o);
      return null;
    },
  };

  const unserved = (command, error) =>
    typeof error === 'string' &&
    (error === `Command ${command} not found` ||
      error.includes('is not available in this version yet') ||
      error.includes('nie jest jeszcze dostępne w tej wersji'));

  const wrap = (real) => ({
    ...real,
    invoke(command, args = {}) {
      const kind = command === 'desktop_request' ? args.request?.command : command;
      calls.push(kind);
      const answer = () => {
        const state = load() ?? fresh();
        const table = command === 'desktop_request' ? requests : commands;
        const handler = table[kind];
        if (!handler) throw `stand-in has no answer for ${kind}`;
        used.add(kind);
        try {
          return handler(state, command === 'desktop_request' ? args.request : args);
        } finally {
          save(state);
        }
      };
      const delayed = (value) =>
        new Promise((resolve, reject) => setTimeout(() => value.then(resolve, reject), window.__standIn.delays[kind] ?? 0));
      // The back end knows one logbook; the stand-in's others map onto it.
      const sent = command === 'desktop_request' ? { ...args, logbook: 'main' } : args;
      return delayed(
        real.invoke(command, sent).catch((error) => {
          if (unserved(command, error)) return answer();
          throw error;
        }),
      );
    },
  });

  const define = Object.defineProperty;
  Object.defineProperty = function (target, property, descriptor) {
    if (target === window && property === '__KORVALE_HOST__') {
      Object.defineProperty = define;
      return define.call(Object, target, property, { ...descriptor, value: Object.freeze(wrap(descriptor.value)) });
    }
    return define.call(Object, target, property, descriptor);
  };
}

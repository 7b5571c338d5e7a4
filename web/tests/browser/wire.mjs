// Watches, inside the page, the commands the front end sends to the back end,
// without answering any of them itself. window.__wire.calls lists the kinds
// in the order they were sent (a desktop_request counts as its request kind);
// window.__wire.hold(kind, ms) holds the reply of the next request of that
// kind for ms after it has arrived (holding(kind) is true until that request
// is sent; hold(kind, ms, skip) lets `skip` of them pass first), and
// window.__wire.released counts the held replies handed on since. With ms
// 'release', the reply waits for window.__wire.release(kind); with 'gate',
// the request itself waits for it before the back end sees it; with
// 'interrupt', it waits as with 'gate' and then fails, unanswered, as a
// command interrupted on its way would, and the back end never sees it.
export function installWire() {
  const calls = [];
  const holds = new Map();
  const gates = new Map();
  const wire = { calls, released: 0 };
  wire.hold = (kind, ms, skip = 0) => holds.set(kind, { ms, skip });
  wire.holding = (kind) => holds.has(kind);
  wire.release = (kind) => gates.get(kind)?.();
  window.__wire = wire;

  const wrap = (real) => ({
    ...real,
    invoke(command, args = {}) {
      const kind = command === 'desktop_request' ? args.request?.command : command;
      calls.push(kind);
      const hold = holds.get(kind);
      let held;
      if (hold && hold.skip > 0) hold.skip -= 1;
      else if (hold) {
        held = hold.ms;
        holds.delete(kind);
      }
      if (held === 'gate' || held === 'interrupt')
        return new Promise((open) => gates.set(kind, open)).then(() => {
          wire.released += 1;
          if (held === 'interrupt') throw { message: 'the command was interrupted', completed: false };
          return real.invoke(command, args);
        });
      const reply = real.invoke(command, args);
      if (held === undefined) return reply;
      const gate = held === 'release' ? new Promise((open) => gates.set(kind, open)) : null;
      const later = (settle) => {
        const go = () => {
          wire.released += 1;
          settle();
        };
        if (gate) void gate.then(go);
        else setTimeout(go, held);
      };
      return new Promise((resolve, reject) =>
        reply.then(
          (value) => later(() => resolve(value)),
          (error) => later(() => reject(error)),
        ),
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

// Twenty contacts typed straight on, as an operator keeps going without
// waiting for the saves, and the contacts they must give.

// The keys of twenty contacts whose calls begin with `prefix`: the call, for
// some a Tab to the sent report and a new one (a Tab into a field selects
// its text), for some a second Tab and the received one, then Enter.
export function burst(prefix) {
  const keys = [];
  const expected = [];
  for (let n = 0; n < 20; n++) {
    const call = `${prefix}${n % 10}${String.fromCharCode(65 + n)}${n % 3 === 0 ? '/P' : 'KQ'}`;
    keys.push(...call.toLowerCase());
    const contact = { call, rst_sent: '59', rst_rcvd: '59' };
    if (n % 2 === 1) {
      keys.push('Tab', '5', String(n % 10));
      contact.rst_sent = `5${n % 10}`;
      if (n % 4 === 3) {
        keys.push('Tab', '5', '5');
        contact.rst_rcvd = '55';
      }
    }
    keys.push('Enter');
    expected.push(contact);
  }
  return { keys, expected };
}

// An operator's pace, not a wait for the page: the keys go on whatever it does.
export async function typeAtPace(page, keys, delay) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await new Promise((resolve) => setTimeout(resolve, delay));
  }
}

// The saved contacts beside the typed ones, in the order of their calls:
// contacts of one second have no order of their own in the log.
export function savedAsTyped(saved, expected) {
  const byCall = (a, b) => a.call.localeCompare(b.call);
  return [saved.map((q) => ({ call: q.call, rst_sent: q.rst_sent, rst_rcvd: q.rst_rcvd })).sort(byCall), [...expected].sort(byCall)];
}

// The keys of the given contacts typed one after another: the call, a Tab and
// the sent report when a report is not `report`, a second Tab and the
// received one when that is not, then Enter.
export function contactKeys(contacts, report = '59') {
  const keys = [];
  for (const c of contacts) {
    keys.push(...c.call.toLowerCase());
    if (c.rst_sent !== report || c.rst_rcvd !== report) keys.push('Tab', ...c.rst_sent);
    if (c.rst_rcvd !== report) keys.push('Tab', ...c.rst_rcvd);
    keys.push('Enter');
  }
  return keys;
}

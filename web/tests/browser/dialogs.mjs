// Answers the back end's file dialogs in browser tests. The loopback host
// has no person in front of it: each dialog a command shows takes the next
// answer queued here, in order, and a dialog with nothing queued fails the
// command with a clear error. Queue the answer before the click that opens
// the dialog.
//
//   await chooseNext(host, '/tmp/log.adi');   // the person picks this path
//   await cancelNext(host);                   // the person cancels
//   const dialogs = await shownDialogs(host); // [{action, filters, proposed_name, ...}]
import { request } from 'node:http';

function send(host, method, rest, body) {
  const url = new URL(`test/${rest}`, host.url);
  return new Promise((resolve, reject) => {
    const req = request(url, { method, headers: { Origin: host.origin, 'Content-Type': 'application/json' } }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => (text += chunk));
      res.on('end', () => (res.statusCode === 200 ? resolve(JSON.parse(text)) : reject(new Error(`${rest}: ${res.statusCode} ${text}`))));
    });
    req.on('error', reject);
    req.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

// The next dialog answers `path` (a folder for the folder dialogs).
export const chooseNext = (host, path) => send(host, 'POST', 'choose', { path });

// The next dialog answers a `file:` URL, as a desktop portal may.
export const chooseNextUrl = (host, url) => send(host, 'POST', 'choose', { url });

export const cancelNext = (host) => send(host, 'POST', 'choose', { cancel: true });

// Every dialog shown since the host started, oldest first: {action:
// "open_file" | "open_folder" | "save_file", filters: [{name, extensions}],
// proposed_name?, start_folder?, title?}.
export const shownDialogs = (host) => send(host, 'GET', 'dialogs');

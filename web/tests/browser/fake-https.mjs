// Outside HTTPS services faked on 127.0.0.1 for the browser suite, the twin
// of core/tests/support/fake_https.hpp. An authority and a leaf for
// 127.0.0.1 and localhost are made with the openssl command into a temporary
// folder; the back end trusts it through KORVALE_CA_FILE and finds the
// service through KORVALE_SERVICE_<NAME>:
//
//   const pota = await startFakeHttps({ routes: { 'GET /spot/activator': { body: '[]' } } });
//   const host = await startHost({ env: { KORVALE_CA_FILE: pota.caFile, KORVALE_SERVICE_POTA: pota.origin } });
//   ... pota.requests ...
//   await pota.close();
//
// A route is { status, body, contentType, headers, bodySize, chunked,
// truncateAfter, holdHeadMs, stallAfter } or a function (request) => route.
// body is text (sent as UTF-8) or a Buffer (its bytes); contentType '' sends none; bodySize sends that many 'x' bytes; chunked
// declares no length; truncateAfter declares the whole body, sends that many
// bytes and closes; holdHeadMs holds the head back; stallAfter sends that
// many bytes and then nothing until close(). Requests of no route get 404.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// A certificate authority of its own: { folder, caFile, cert, key, remove }.
// Give one to startFakeHttps as `authority`; a server of another authority
// is how a test shows a refused TLS connection.
export function makeAuthority(name = 'korvale test authority') {
  const folder = mkdtempSync(join(tmpdir(), 'korvale-ca-'));
  const file = (n) => join(folder, n);
  const openssl = (...args) => execFileSync('openssl', args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  openssl(
    'req',
    '-x509',
    ...ec,
    '-keyout',
    file('ca-key.pem'),
    '-out',
    file('ca.pem'),
    '-days',
    '7',
    '-subj',
    `/CN=${name}`,
    '-addext',
    'basicConstraints=critical,CA:TRUE',
    '-addext',
    'keyUsage=critical,keyCertSign,cRLSign',
  );
  openssl('req', ...ec, '-keyout', file('leaf-key.pem'), '-out', file('leaf.csr'), '-subj', '/CN=127.0.0.1');
  writeFileSync(
    file('leaf.ext'),
    [
      'basicConstraints=critical,CA:FALSE',
      'keyUsage=critical,digitalSignature',
      'extendedKeyUsage=serverAuth',
      'subjectAltName=IP:127.0.0.1,DNS:localhost',
      'authorityKeyIdentifier=keyid',
      '',
    ].join('\n'),
  );
  openssl(
    'x509',
    '-req',
    '-in',
    file('leaf.csr'),
    '-CA',
    file('ca.pem'),
    '-CAkey',
    file('ca-key.pem'),
    '-set_serial',
    `0x${Date.now().toString(16)}${Math.floor(Math.random() * 1e6).toString(16)}`,
    '-days',
    '7',
    '-extfile',
    file('leaf.ext'),
    '-out',
    file('leaf.pem'),
  );
  return {
    folder,
    caFile: file('ca.pem'),
    cert: readFileSync(file('leaf.pem')),
    key: readFileSync(file('leaf-key.pem')),
    remove: () => rmSync(folder, { recursive: true, force: true }),
  };
}

const readBody = (req) =>
  new Promise((resolve, reject) => {
    const parts = [];
    req.on('data', (d) => parts.push(d));
    req.on('end', () => resolve(Buffer.concat(parts)));
    req.on('error', reject);
  });

// { origin, port, caFile, requests, setRoute(key, route), close() }. `routes`
// maps "METHOD /path" (no query) to a route. Each recorded request is
// { method, path, query, headers, body } with headers as Node gives them
// (names lower-cased) and body as text.
export async function startFakeHttps({ routes = {}, authority } = {}) {
  const ownAuthority = !authority;
  const ca = authority ?? makeAuthority();
  const table = new Map(Object.entries(routes));
  const requests = [];
  const open = new Set();
  const held = new Set();

  const server = createServer({ cert: ca.cert, key: ca.key }, async (req, res) => {
    const url = new URL(req.url, 'https://127.0.0.1');
    const q = req.url.indexOf('?');
    const body = await readBody(req);
    const recorded = {
      method: req.method,
      path: url.pathname,
      query: q < 0 ? '' : req.url.slice(q + 1),
      headers: req.headers,
      body: body.toString('utf8'),
    };
    requests.push(recorded);
    let route = table.get(`${req.method} ${url.pathname}`);
    if (typeof route === 'function') route = await route(recorded);
    if (!route) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('no route');
      return;
    }
    const payload =
      route.bodySize !== undefined
        ? Buffer.alloc(route.bodySize, 'x')
        : Buffer.isBuffer(route.body)
          ? route.body
          : Buffer.from(route.body ?? '', 'utf8');
    const headers = { ...(route.headers ?? {}) };
    const contentType = route.contentType ?? 'text/plain; charset=utf-8';
    if (contentType !== '') headers['Content-Type'] = contentType;
    if (!route.chunked) headers['Content-Length'] = String(payload.length);
    const send = () => {
      if (res.destroyed) return;
      res.writeHead(route.status ?? 200, headers);
      if (route.truncateAfter !== undefined) {
        res.write(payload.subarray(0, route.truncateAfter), () => res.destroy());
      } else if (route.stallAfter !== undefined) {
        res.write(payload.subarray(0, route.stallAfter));
        held.add(res);
      } else {
        res.end(payload);
      }
    };
    if (route.holdHeadMs) {
      const timer = setTimeout(send, route.holdHeadMs);
      held.add({ destroy: () => clearTimeout(timer) });
    } else {
      send();
    }
  });
  server.on('secureConnection', (socket) => {
    open.add(socket);
    socket.on('close', () => open.delete(socket));
  });
  // A client that refuses the certificate ends the handshake; that is no fault here.
  server.on('tlsClientError', () => {});
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    origin: `https://127.0.0.1:${port}`,
    port,
    caFile: ca.caFile,
    requests,
    setRoute(key, route) {
      if (route === undefined) table.delete(key);
      else table.set(key, route);
    },
    async close() {
      for (const h of held) h.destroy();
      for (const s of open) s.destroy();
      await new Promise((resolve) => server.close(resolve));
      if (ownAuthority) ca.remove();
    },
  };
}

// The browser suite's fake HTTPS services answer as their routes say and
// record what they got, over TLS that only their authority vouches for.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { request } from 'node:https';
import { after, before, test } from 'node:test';
import { makeAuthority, startFakeHttps } from './fake-https.mjs';

let fake;
before(async () => {
  fake = await startFakeHttps({
    routes: {
      'GET /text': { body: 'hello', headers: { 'X-One': '1' } },
      'GET /bare': { body: 'raw', contentType: '' },
      'GET /old': { status: 302, headers: { Location: '/new' } },
      'GET /cut': { body: '0123456789', truncateAfter: 4 },
      'POST /echo': (r) => ({ status: 201, body: r.body, contentType: r.headers['content-type'] }),
    },
  });
});
after(() => fake.close());

const fetchOnce = (url, { ca, method = 'GET', body, headers } = {}) =>
  new Promise((resolve, reject) => {
    const req = request(url, { method, ca, headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts).toString() }));
      res.on('error', reject);
    });
    req.on('error', reject);
    req.end(body);
  });

test('routes answer over TLS that the authority vouches for, and requests are recorded', async () => {
  const ca = readFileSync(fake.caFile);
  const text = await fetchOnce(`${fake.origin}/text?a=1`, { ca });
  assert.deepEqual([text.status, text.body, text.headers['x-one']], [200, 'hello', '1']);
  const bare = await fetchOnce(`${fake.origin}/bare`, { ca });
  assert.equal(bare.headers['content-type'], undefined);
  const old = await fetchOnce(`${fake.origin}/old`, { ca });
  assert.deepEqual([old.status, old.headers.location], [302, '/new']);
  const echo = await fetchOnce(`${fake.origin}/echo`, {
    ca,
    method: 'POST',
    body: '{"a":"ż"}',
    headers: { 'Content-Type': 'application/json' },
  });
  assert.deepEqual([echo.status, echo.body, echo.headers['content-type']], [201, '{"a":"ż"}', 'application/json']);
  await assert.rejects(fetchOnce(`${fake.origin}/cut`, { ca }));
  const seen = fake.requests.map((r) => `${r.method} ${r.path} ${r.query}`);
  assert.deepEqual(seen.slice(0, 4), ['GET /text a=1', 'GET /bare ', 'GET /old ', 'POST /echo ']);
  assert.equal(fake.requests[3].body, '{"a":"ż"}');
  fake.setRoute('GET /text', { status: 500, body: 'down' });
  assert.equal((await fetchOnce(`${fake.origin}/text`, { ca })).status, 500);
});

test('a client trusting another authority refuses the server', async () => {
  const other = makeAuthority('another authority');
  try {
    await assert.rejects(fetchOnce(`${fake.origin}/text`, { ca: readFileSync(other.caFile) }), /certificate/);
  } finally {
    other.remove();
  }
});

// The release notes beside the work screen in Chromium against the back end
// through the loopback host: each item shows one marker, a disclosure's
// triangle or a bullet for a title alone, never a list bullet beside the
// triangle. Polish only, as the notes are written.
// Screenshots go to KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { createFirstLog, openPage, startHost, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let host;
let page;
const problems = [];

before(async () => {
  host = await startHost();
  await createFirstLog(host, problems);
  page = await openPage(host, problems);
});

after(async () => {
  await host?.stop();
});

// Inside the page: the markers each item of the notes draws, counted from
// what the styles give them.
function markers() {
  const drawsMarker = (e) => {
    const style = getComputedStyle(e);
    return style.display === 'list-item' && style.listStyleType !== 'none';
  };
  return [...document.querySelectorAll('aside.whats-new li')].map((li) => {
    const before = (e) => !!e && !['none', 'normal', ''].includes(getComputedStyle(e, '::before').content);
    const count = [
      drawsMarker(li),
      !!li.querySelector('summary') && drawsMarker(li.querySelector('summary')),
      before(li.querySelector(':scope > span')),
    ].filter(Boolean).length;
    return { item: li.textContent.trim().slice(0, 40), count };
  });
}

describe('the release notes', () => {
  test('each item, with its text or without, shows one marker', async () => {
    await page.evaluate(() => {
      localStorage.setItem('korvale.language', 'pl');
      localStorage.setItem('korvale.seenVersion', '0.47.1');
    });
    await page.reload();
    const notes = page.getByRole('complementary', { name: 'Co nowego' });
    await notes.waitFor();
    const more = notes.getByRole('button', { name: /^i \d+ więcej$/ });
    if (await more.count()) await more.click();
    await notes
      .locator('details')
      .first()
      .evaluate((d) => (d.open = true));
    const seen = await page.evaluate(markers);
    assert.ok(seen.length > 0, 'the notes list items');
    assert.deepEqual(
      seen.filter((s) => s.count !== 1),
      [],
      'items with other than one marker',
    );
    for (const scheme of shots ? ['light', 'dark'] : []) {
      await page.emulateMedia({ colorScheme: scheme });
      await transitionsEnded(page);
      await page.screenshot({ path: join(shots, `whatsnew-pl-${scheme}.png`) });
    }
    assert.deepEqual(problems, []);
  });
});

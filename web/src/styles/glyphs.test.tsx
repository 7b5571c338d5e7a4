import { render } from '@testing-library/react';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

import { PlusLabel } from '../components/Icon';

const root = join(__dirname, '..');

// The code points the bundled faces of fonts.css cover.
function bundledRanges(): [number, number][] {
  const css = readFileSync(join(__dirname, 'fonts.css'), 'utf8');
  const ranges: [number, number][] = [];
  for (const m of css.matchAll(/unicode-range:\s*([^;]+);/g)) {
    for (const part of m[1].split(',')) {
      const [from, to = from] = part.trim().slice(2).split('-');
      ranges.push([parseInt(from.replace(/\?/g, '0'), 16), parseInt(to.replace(/\?/g, 'F'), 16)]);
    }
  }
  return ranges;
}

function sourceCharacters(): Map<string, string> {
  const found = new Map<string, string>();
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (/\.(tsx?|css)$/.test(name) && !/\.test\.tsx?$/.test(name)) {
        for (const ch of readFileSync(path, 'utf8')) if (ch.codePointAt(0)! > 0x7e && !found.has(ch)) found.set(ch, path.slice(root.length + 1));
      }
    }
  };
  walk(root);
  return found;
}

// Drawn by PlusLabel as an icon wherever it opens a label.
const DRAWN_AS_ICONS = new Set(['＋']);

describe('glyphs', () => {
  // A character no font can draw shows as an empty box in the window.
  it('every character the interface shows has a font: a bundled face or one installed on the system', () => {
    const ranges = bundledRanges();
    const missing: string[] = [];
    for (const [ch, file] of sourceCharacters()) {
      const cp = ch.codePointAt(0)!;
      if (DRAWN_AS_ICONS.has(ch) || ranges.some(([a, b]) => a <= cp && cp <= b)) continue;
      const fonts = execFileSync('fc-list', [`:charset=${cp.toString(16)}`, 'family'], { encoding: 'utf8' });
      if (!fonts.trim()) missing.push(`U+${cp.toString(16).toUpperCase()} ${ch} (${file})`);
    }
    expect(missing).toEqual([]);
  });

  it('a label opening with ＋ draws the sign as an icon and keeps the rest as text', () => {
    const cases: [string, string, number][] = [
      ['＋ Add profile', 'Add profile', 1],
      ['＋Add', 'Add', 1],
      ['Add ＋ more', 'Add ＋ more', 0],
      ['Sync now', 'Sync now', 0],
    ];
    for (const [text, shown, icons] of cases) {
      const { container, unmount } = render(<PlusLabel text={text} />);
      expect([text, container.textContent, container.querySelectorAll('svg[aria-hidden=true]').length]).toEqual([text, shown, icons]);
      unmount();
    }
  });
});

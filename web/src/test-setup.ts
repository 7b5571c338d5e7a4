// The files of one worker share the jsdom window and the module graph. So
// that each file still starts as a fresh page would, everything a test may
// leave behind goes back after every test and after every file's own hooks.
import { cleanup, configure } from '@testing-library/react';
import { afterAll, afterEach, vi } from 'vitest';

import { resetBridgeForTest } from './bridge';
import { resetVocabularyForTest } from './bridge/work';
import { reloadLanguageForTest } from './i18n';
import { resetCatalogsForTest } from './views/shared/catalogs';
import { forgetHamlibModelsForTest } from './views/station/hamlib';
import { resetHeardCacheForTest } from './views/work/spots/useSpots';

// The machine running the tests is shared with builds: the queries that
// wait for a screen to settle get more than the library's one second.
configure({ asyncUtilTimeout: 15_000 });

interface Baseline {
  globals: Map<string, unknown>;
  document: Map<string, unknown>;
  navigator: Map<string, unknown>;
  elements: Array<{ element: Element; attributes: Array<[string, string]>; children: Node[] }>;
}

const ownValues = (target: object) => new Map(Object.getOwnPropertyNames(target).map((key) => [key, (target as Record<string, unknown>)[key]]));

// Taken when the setup first runs against this document, before any test
// file's code; kept on the document so that a new jsdom takes its own.
const BASELINE = Symbol.for('korvale.test.baseline');
const page = document as Document & { [BASELINE]?: Baseline };
page[BASELINE] ??= {
  globals: ownValues(globalThis),
  document: ownValues(document),
  navigator: ownValues(navigator),
  elements: [document.documentElement, document.head, document.body].map((element) => ({
    element,
    attributes: [...element.attributes].map((a): [string, string] => [a.name, a.value]),
    children: [...element.childNodes],
  })),
};
const baseline = page[BASELINE];

// React DOM marks the document once it listens there; the mark belongs to
// the one React every file shares.
const ownedByReact = (key: string) => key.startsWith('_reactListening');

// Own properties a test added or replaced (window.matchMedia, the fake
// shell's host, navigator.clipboard, document.hidden) go back; what cannot
// is reported rather than left for the next file.
function restoreOwn(name: string, target: object, kept: Map<string, unknown>, failed: string[]) {
  for (const key of Object.getOwnPropertyNames(target)) {
    if (!kept.has(key) && !ownedByReact(key) && !Reflect.deleteProperty(target, key)) failed.push(`${name}.${key}`);
  }
  for (const [key, value] of kept) {
    if (!Object.is(Reflect.get(target, key), value) && !Reflect.set(target, key, value)) failed.push(`${name}.${key}`);
  }
}

function restoreElements() {
  for (const { element, attributes, children } of baseline.elements) {
    for (const name of element.getAttributeNames()) element.removeAttribute(name);
    for (const [name, value] of attributes) element.setAttribute(name, value);
    element.replaceChildren(...children);
  }
}

async function reset() {
  cleanup();
  vi.useRealTimers();
  // Answers already on their way land before the caches they fill are dropped.
  await new Promise<void>((resolve) => setTimeout(resolve, 0));
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  const failed: string[] = [];
  restoreOwn('window', globalThis, baseline.globals, failed);
  restoreOwn('document', document, baseline.document, failed);
  restoreOwn('navigator', navigator, baseline.navigator, failed);
  localStorage.clear();
  sessionStorage.clear();
  resetBridgeForTest();
  resetVocabularyForTest();
  resetCatalogsForTest();
  forgetHamlibModelsForTest();
  resetHeardCacheForTest();
  // read again from the cleared storage; it also marks the document, which
  // the element restore below takes back
  reloadLanguageForTest();
  restoreElements();
  if (failed.length) throw new Error(`a test left what cannot be put back: ${failed.join(', ')}`);
}

afterEach(reset);
afterAll(reset);

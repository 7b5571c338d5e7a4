// English interface texts, keyed by the exact Polish source text. Plural
// entries are keyed by the three Polish forms joined by "|" and hold the
// English singular and plural joined by "|". Each screen keeps its texts in
// a table of its own under texts/; a text lives in one table only.
import { commonTexts } from './texts/common';
import { shellTexts } from './texts/shell';
import { workTexts } from './texts/work';
import { logTexts } from './texts/log';
import { confirmationsTexts } from './texts/confirmations';
import { devicesTexts } from './texts/devices';
import { settingsTexts } from './texts/settings';
import { exportTexts } from './texts/export';
import { programsTexts } from './texts/programs';

export const textTables: Readonly<Record<string, Readonly<Record<string, string>>>> = {
  common: commonTexts,
  shell: shellTexts,
  work: workTexts,
  log: logTexts,
  confirmations: confirmationsTexts,
  devices: devicesTexts,
  settings: settingsTexts,
  export: exportTexts,
  programs: programsTexts,
};

export const interfaceTexts: Readonly<Record<string, string>> = Object.assign({}, ...Object.values(textTables));

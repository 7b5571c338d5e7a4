// The export packages screen without React: the built-in recipes, the recipe
// choices, the date bounds, what prepare_export is sent, and how a preview's
// issues read.
import { translate } from '../../i18n';
import type { ExportRule, Program, RejectedRow, RulePack, Signed } from '../../generated/records';

export const builtInAdifRecipes = `# Built-in neutral ADIF recipes. No program eligibility or upload is implied.
format: darered/2
id: korvale.adif
name: Eksport ADIF
version: 1
role: participant
exports:
  - id: by-station
    name: Według znaku nadawanego
    format: adif
    group_by: [station_call]
    required_fields: [CALL, STATION_CALLSIGN, BAND, MODE, QSO_DATE, TIME_ON]
  - id: by-activity
    name: Według aktywności i daty UTC
    format: adif
    group_by: [station_call, activity, utc_date]
    required_fields: [CALL, STATION_CALLSIGN, BAND, MODE, QSO_DATE, TIME_ON]
`;

export const referenceExportExample = `# Export-shape example, NOT official POTA rules or an eligibility check.
format: darered/2
id: example.reference-export
name: Referencje POTA — szablon podziału ADIF
version: 2
role: activator
reference_program: POTA
# Kod parku: prefiks od 1 do 4 znaków i numer cztero- lub pięciocyfrowy,
# np. US-1234. Szablon poglądowy, nie lista parków organizatora.
reference_format:
  example: US-1234
  pattern: '^[A-Z0-9]{1,4}-[0-9]{4,5}$'
exports:
  - id: by-reference
    name: Według znaku, referencji i daty UTC
    format: adif
    group_by: [station_call, local_reference, utc_date]
    required_fields: [CALL, STATION_CALLSIGN, OPERATOR, BAND, MODE, MY_GRIDSQUARE, RST_SENT, RST_RCVD]
`;

// A signed program as far as the export reads it; a pasted one may leave out
// what the export does not need.
export type SignedPack = Pick<Signed, 'signer' | 'signature'> & {
  body: Partial<Pick<RulePack, 'name'>> & { exports?: (Pick<ExportRule, 'id' | 'name'> & Partial<Pick<ExportRule, 'required_fields'>>)[] };
};

// An installed program as the snapshot lists it, as far as the export reads it.
export type ExportProgram = Partial<Pick<Program, 'digest' | 'station_callsign'>> & { rules: Pick<RulePack, 'name'>; signed?: SignedPack | null };

export interface RecipeChoice {
  value: string;
  label: string;
  // Built-in choices: the rules text and the recipe id they fix.
  rules?: string;
  recipe?: string;
  // Program choices.
  pack?: SignedPack;
  required?: readonly string[];
}

const BUILT_IN: readonly (readonly [string, string, string, string])[] = [
  ['station', 'Według znaku nadawanego · ADIF', builtInAdifRecipes, 'by-station'],
  ['activity', 'Według aktywności i daty UTC · ADIF', builtInAdifRecipes, 'by-activity'],
  ['reference', 'Według referencji POTA i daty UTC · szablon ADIF', referenceExportExample, 'by-reference'],
];

export const programChoiceValue = (program: ExportProgram, rule: string) =>
  `program:${program.digest ?? ''}:${program.station_callsign ?? ''}:${rule}`;

// In menu order: the built-in recipes, one per export rule of each signed
// program, then the operator's own YAML and a pasted signed envelope.
export function recipeChoices(programs: readonly ExportProgram[]): RecipeChoice[] {
  const choices: RecipeChoice[] = BUILT_IN.map(([value, label, rules, recipe]) => ({ value, label: translate(label), rules, recipe }));
  for (const program of programs) {
    const pack = program.signed;
    if (!pack) continue;
    for (const rule of pack.body.exports ?? [])
      choices.push({
        value: programChoiceValue(program, rule.id),
        label: `${program.rules.name} · ${rule.name}`,
        recipe: rule.id,
        pack,
        required: rule.required_fields ?? [],
      });
  }
  choices.push({ value: 'custom', label: translate('Własne reguły YAML') });
  choices.push({ value: 'signed', label: translate('Podpisany pakiet Darered') });
  return choices;
}

const BOUND = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2}))?$/;

// A bound of the date range: null for none, undefined when the text is not
// a date (with an optional hours:minutes) that names a real UTC moment.
export function parseUtcInput(text: string): string | null | undefined {
  const trimmed = text.trim();
  if (!trimmed) return null;
  const m = BOUND.exec(trimmed);
  if (!m) return undefined;
  const [year, month, day, hour = 0, minute = 0] = m.slice(1).map((part) => (part === undefined ? undefined : Number(part))) as number[];
  const at = new Date(Date.UTC(year, month - 1, day, hour, minute));
  // Date.UTC rolls a month 13 or an hour 25 over; a real moment reads back.
  if (
    at.getUTCFullYear() !== year ||
    at.getUTCMonth() !== month - 1 ||
    at.getUTCDate() !== day ||
    at.getUTCHours() !== hour ||
    at.getUTCMinutes() !== minute
  )
    return undefined;
  return at.toISOString();
}

export interface ExportForm {
  choice: string;
  rulesText: string;
  recipeId: string;
  publisher: string;
  station: string;
  activity: string;
  from: string;
  to: string;
}

export type RuleSource = { kind: 'yaml'; text: string } | { kind: 'signed'; pack: unknown; publisher: string };

export interface PrepareArgs {
  source: RuleSource;
  recipe: string;
  selection: {
    station_callsign: string;
    activity_ids: string[];
    filter: { bands: string[]; modes: string[]; start_utc: string | null; end_utc: string | null };
  };
}

// Whether the check button may be pressed.
export function canPrepare(form: ExportForm, choice: RecipeChoice | undefined): boolean {
  if (parseUtcInput(form.from) === undefined || parseUtcInput(form.to) === undefined) return false;
  if (form.choice.startsWith('program:')) return !!choice?.pack;
  if (form.choice === 'custom' || form.choice === 'signed') {
    if (!form.rulesText.trim() || !form.recipeId.trim()) return false;
    if (form.choice === 'signed' && !form.publisher.trim()) return false;
  }
  return true;
}

// The request's arguments; a pasted envelope that is not JSON throws the
// parser's error.
export function prepareArgs(form: ExportForm, choice: RecipeChoice | undefined): PrepareArgs {
  let source: RuleSource;
  let recipe = form.recipeId;
  if (choice?.pack) {
    source = { kind: 'signed', pack: choice.pack, publisher: choice.pack.signer };
    recipe = choice.recipe ?? '';
  } else if (form.choice === 'signed') {
    source = { kind: 'signed', pack: JSON.parse(form.rulesText) as unknown, publisher: form.publisher.trim() };
  } else if (choice?.rules) {
    source = { kind: 'yaml', text: choice.rules };
    recipe = choice.recipe ?? '';
  } else {
    source = { kind: 'yaml', text: form.rulesText };
  }
  return {
    source,
    recipe,
    selection: {
      station_callsign: form.station.trim().toUpperCase(),
      activity_ids: form.activity ? [form.activity] : [],
      filter: { bands: [], modes: [], start_utc: parseUtcInput(form.from) ?? null, end_utc: parseUtcInput(form.to) ?? null },
    },
  };
}

// The form after a change of the recipe choice: switching to the own YAML
// keeps the text in the box (a built-in recipe's text as a start), switching
// to a signed envelope empties it.
export function withChoice(form: ExportForm, value: string, choices: readonly RecipeChoice[]): ExportForm {
  const from = choices.find((c) => c.value === form.choice);
  if (value === 'custom') return { ...form, choice: value, rulesText: from?.rules ?? form.rulesText, recipeId: from?.recipe ?? form.recipeId };
  if (value === 'signed') return { ...form, choice: value, rulesText: '' };
  return { ...form, choice: value };
}

export type Issue = RejectedRow;

export const SHOWN_ISSUES = 20;

// One issue line: who, and what to do about it.
export function issueLine(issue: Issue): string {
  const who = issue.call || issue.id;
  return `${who}: ${issueReason(issue.reason)}`;
}

// The fields an issue names as the operator knows them: the entry line's
// and the editor's words, not the recipe's ADIF names or the back end's own
// keys. A field without a label here keeps its ADIF name.
const FIELD_LABELS: Readonly<Record<string, string>> = {
  CALL: 'znak korespondenta',
  STATION_CALLSIGN: 'znak nadawany',
  OPERATOR: 'znak operatora',
  BAND: 'pasmo',
  MODE: 'emisja',
  SUBMODE: 'podrodzaj emisji',
  FREQ: 'częstotliwość',
  QSO_DATE: 'data rozpoczęcia',
  TIME_ON: 'godzina rozpoczęcia',
  QSO_DATE_OFF: 'data zakończenia',
  TIME_OFF: 'godzina zakończenia',
  RST_SENT: 'raport wysłany',
  RST_RCVD: 'raport odebrany',
  GRIDSQUARE: 'lokator korespondenta',
  MY_GRIDSQUARE: 'mój lokator',
  COMMENT: 'komentarz',
  NAME: 'imię korespondenta',
  QTH: 'QTH korespondenta',
  TX_PWR: 'moc',
  local_reference: 'moja referencja',
  activity: 'aktywność',
};

export const exportFieldLabel = (name: string): string => (FIELD_LABELS[name] ? translate(FIELD_LABELS[name]) : name);

export function issueReason(reason: string): string {
  if (reason === 'unresolved conflict') return translate('Wybierz wersję konfliktowego QSO.');
  if (reason === 'selected QSO was deleted') return translate('Ta łączność jest w koszu. Przywróć ją albo zmień wybór.');
  if (reason === 'selected QSO no longer exists') return translate('Tej łączności nie ma już w dzienniku. Zmień wybór.');
  if (reason.startsWith('missing: '))
    return translate('Uzupełnij: {0}', {
      0: reason
        .slice('missing: '.length)
        .split(', ')
        .map((name) => exportFieldLabel(name.trim()))
        .join(', '),
    });
  return reason;
}

// The contacts the selection took in but the package leaves out: those
// with an issue. The manifest's `excluded` also counts every contact the
// selection never took in (the rest of the log), which says nothing about
// this package.
export const leftOutOfPackage = (preview: { issues: readonly unknown[] }): number => preview.issues.length;

export function requiredText(required: readonly string[]): string {
  return `${translate('Profil z podpisanej definicji. Wymagane dane:')} ${required.length ? required.join(', ') : translate('bez dodatkowych wymagań')}${translate(
    '. Eksport zachowuje również pozostałe pola ADIF; układ tabeli nie ogranicza pliku.',
  )}`;
}

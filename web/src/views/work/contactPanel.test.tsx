// The context panel's head and country texts, in both languages: who the
// station is, said once, and its country in the operator's language.
import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import type { ActiveProgram, ContactHistoryReply } from '../../generated/records';
import { fixture } from '../../test-host';
import { reloadLanguageForTest } from '../../i18n';
import { countryName } from '../shared/countries';
import { ENTITY_REGIONS, POLISH_ENTITY_NAMES } from '../shared/entityNames';
import { DXCC_ENTITIES } from '../shared/countries';
import { ContactPanel } from './ContactPanel';
import { contextCandidates } from './context';
import { NO_MARKS } from './fields/marks';
import { ProgramGains } from './fields/ProgramGains';
import { referencesCell } from './RecentContacts';
import { qsoRecord } from '../shared/fixtures';
import { newEntry, readHistory, type Entry } from './workLogic';

function inLanguage(language: 'pl' | 'en') {
  localStorage.setItem('korvale.language', language);
  reloadLanguageForTest();
}

afterEach(() => {
  cleanup();
  localStorage.clear();
  reloadLanguageForTest();
});

// A call never worked, whose prefix names the entity.
const history = (dxcc: number, slots: ContactHistoryReply['slots'] = []) =>
  readHistory({ ...readHistory(null), dxcc: String(dxcc), slots, country: [], group: 'PHONE' });

function showPanel(call: string, dxcc: number, entry: Partial<Entry> = {}) {
  const data = history(dxcc);
  render(
    <ContactPanel
      call={call}
      history={{ call, data }}
      candidates={contextCandidates(data)}
      entry={{ ...newEntry('SSB'), call, ...entry }}
      band="20m"
      mark={null}
      disabled={false}
      contest=""
      onUse={() => {}}
    />,
  );
  return screen.getByRole('region', { name: /Kontekst QSO|QSO context/ });
}

// The panel's head: the call, the name and the place line.
const headLines = (panel: HTMLElement) =>
  [...panel.querySelectorAll('.context-head, .context-name, .context-place')].map((e) => e.textContent?.trim() ?? '');

describe('the context head', () => {
  it.each([
    ['pl', 'DL1AB', 230, {}, ['DL1AB', 'Niemcy']],
    ['en', 'DL1AB', 230, {}, ['DL1AB', 'Germany']],
    ['pl', 'G4ABC', 223, {}, ['G4ABC', 'Anglia']],
    ['pl', 'UA3ABC', 54, {}, ['UA3ABC', 'Rosja europejska']],
    ['en', 'UA3ABC', 54, {}, ['UA3ABC', 'European Russia']],
    ['pl', 'SP5XYZ', 269, { name: 'Jan', qth: 'Warszawa' }, ['SP5XYZ', 'Jan', 'Warszawa · Polska']],
    ['en', 'SP5XYZ', 269, { name: 'Jan', qth: 'Warszawa' }, ['SP5XYZ', 'Jan', 'Warszawa · Poland']],
  ] as const)('in %s, %s of entity %i with %j reads %j', (language, call, dxcc, entry, lines) => {
    inLanguage(language);
    expect(headLines(showPanel(call, dxcc, entry))).toEqual(lines);
  });

  it('titles the slot grid with the country in the operator’s language', () => {
    inLanguage('pl');
    const panel = showPanel('DL1AB', 230);
    const grid = within(panel).getByRole('table', { name: 'Pasma i emisje z tą stacją' });
    expect(grid.querySelector('td[title^="20m Fonia"]')?.getAttribute('title')).toBe('20m Fonia · Niemcy: jeszcze nic');
  });
});

describe('country names', () => {
  it.each([
    [230, 'Niemcy', 'Germany'],
    [291, 'Stany Zjednoczone', 'United States of America'],
    [110, 'Hawaje', 'Hawaii'],
    [15, 'Rosja azjatycka', 'Asiatic Russia'],
    [265, 'Irlandia Północna', 'Northern Ireland'],
    [152, 'Makau', 'Macao'],
    // no Polish name known: the English one rather than none
    [31, 'Central Kiribati', 'Central Kiribati'],
    [0, '', ''],
  ])('entity %i is %s in Polish and %s in English', (code, polish, english) => {
    inLanguage('pl');
    expect(countryName(code)).toBe(polish);
    inLanguage('en');
    expect(countryName(code)).toBe(english);
  });

  it('names every entity of the tables from a current entity and a region the browser knows in Polish', () => {
    const current = new Set(DXCC_ENTITIES.filter((e) => !e.deleted && e.code !== '0').map((e) => Number(e.code)));
    const regions = new Intl.DisplayNames('pl', { type: 'region', fallback: 'none' });
    const faults = [
      ...Object.entries(ENTITY_REGIONS).filter(([code, region]) => !current.has(Number(code)) || !regions.of(region)),
      ...Object.keys(POLISH_ENTITY_NAMES).filter((code) => !current.has(Number(code))),
    ];
    expect(faults).toEqual([]);
    // one entity a region, never two
    const regionCodes = Object.values(ENTITY_REGIONS);
    expect(regionCodes.length).toBe(new Set(regionCodes).size);
  });
});

describe('the new ones the contact brings', () => {
  const program = fixture<ActiveProgram>({
    digest: 'd1',
    station_callsign: 'SP5ABC',
    rules: { name: 'DXCC', role: 'hunter', reference_program: '', filter: { confirmed_only: false, credit: [] } },
    last_result: null,
  });
  const kinds = ['DXCC', 'BAND', 'MODE', 'GRID', 'GRID_BAND', 'STREFA', 'STAN'];
  it.each([
    ['pl', ['★ DXCC', '★ BAND', '★ MODE', '★ GRID', '★ GRID/PASMO', '★ STREFA', '★ STAN']],
    ['en', ['★ DXCC', '★ BAND', '★ MODE', '★ GRID', '★ GRID/BAND', '★ ZONE', '★ STATE']],
  ] as const)('are listed in %s as %j', (language, shown) => {
    inLanguage(language);
    const { container } = render(
      <ProgramGains
        answer={{ ...NO_MARKS, programs: [program], gain: [{ digest: 'd1', station: 'SP5ABC', gain: 'none' }], new_ones: kinds }}
        call="DL1AB"
        references={[]}
      />,
    );
    expect([...container.querySelectorAll('.new-ones li')].map((li) => li.textContent)).toEqual(shown);
    // the recent rows name them alike
    expect(referencesCell(qsoRecord() as never, kinds)).toBe(`★ ${shown.map((s) => s.slice(2)).join(', ')}`);
  });
});

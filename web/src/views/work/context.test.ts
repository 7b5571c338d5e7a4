import { renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { reloadLanguageForTest } from '../../i18n';
import { contextCandidates, fillValue, profileCallbooks, profileDisplayName, type Candidates, type ContextField, useContactContext } from './context';
import type { LookupReply, Profile } from '../../generated/records';
import { resetBridgeForTest } from '../../bridge';
import { byRequestKind, fixture, installFakeShell, settle } from '../../test-host';
import type { History } from './workLogic';

beforeEach(() => {
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
});

const PROFILE: Profile = {
  call: 'SP1ABC',
  name: '',
  qth: '',
  gridsquare: '',
  country: '',
  dxcc: '',
  email: '',
  cq_zone: '',
  itu_zone: '',
  state: '',
  county: '',
  iota: '',
  incomplete: false,
  provider: 'qrz.com',
  observed_at: '2026-09-11T14:09:58Z',
};
const answer = (profile: Partial<Profile> | null, more: Partial<LookupReply> = {}): LookupReply => ({
  profile: profile && { ...PROFILE, ...profile },
  cached: false,
  sources: {},
  cached_fields: [],
  cache_observed_at: null,
  ...more,
});
const history = (fields: Record<string, string>, gridsquare = '', dxcc = '269'): History =>
  fixture<History>({
    count: 1,
    last: { gridsquare, fields },
    dxcc,
  });

// Only the fields a case names are compared.
const pick = (values: Candidates, fields: ContextField[]) => Object.fromEntries(fields.map((f) => [f, values[f] ?? []]));

describe('candidates of the callbook and the history', () => {
  const cases: {
    name: string;
    history?: History;
    callbook?: { pending?: boolean; data?: LookupReply } | null;
    fields: ContextField[];
    expected: Record<string, { value: string; sources: string[] }[]>;
  }[] = [
    {
      name: 'a callbook QTH unlike the history: the history QTH is not offered, its other fields are',
      history: history({ QTH: 'Krakow', NAME: 'Jan' }),
      callbook: { data: answer({ qth: 'Warsaw' }) },
      fields: ['QTH', 'NAME'],
      expected: { QTH: [{ value: 'Warsaw', sources: ['qrz.com'] }], NAME: [{ value: 'Jan', sources: ['History'] }] },
    },
    {
      name: 'a callbook value equal to the history (trimmed, any case) lists both sources',
      history: history({ QTH: ' warsaw' }, 'ko02MB'),
      callbook: { data: answer({ qth: 'Warsaw', gridsquare: 'KO02mb' }) },
      fields: ['QTH', 'GRIDSQUARE'],
      expected: {
        QTH: [{ value: 'Warsaw', sources: ['qrz.com', 'History'] }],
        GRIDSQUARE: [{ value: 'KO02mb', sources: ['qrz.com', 'History'] }],
      },
    },
    {
      name: 'while the callbook answer is awaited the history gives nothing but the prefix',
      history: history({ QTH: 'Krakow' }, 'KN09'),
      callbook: { pending: true },
      fields: ['QTH', 'GRIDSQUARE', 'DXCC', 'COUNTRY'],
      expected: { QTH: [], GRIDSQUARE: [], DXCC: [{ value: '269', sources: ['Prefix'] }], COUNTRY: [{ value: 'POLAND', sources: ['Prefix'] }] },
    },
    {
      name: 'a failed callbook lets the history in',
      history: history({ QTH: 'Krakow' }, 'KN09'),
      callbook: {},
      fields: ['QTH', 'GRIDSQUARE'],
      expected: { QTH: [{ value: 'Krakow', sources: ['History'] }], GRIDSQUARE: [{ value: 'KN09', sources: ['History'] }] },
    },
    {
      name: 'a callbook without a profile lets the history in',
      history: history({ NAME: 'Jan' }),
      callbook: { data: answer(null) },
      fields: ['NAME'],
      expected: { NAME: [{ value: 'Jan', sources: ['History'] }] },
    },
    {
      name: 'field sources name their callbook; the cached fields say so',
      callbook: {
        data: answer(
          { provider: 'qrz.com + hamqth.com', name: 'Jan', qth: 'Warsaw', gridsquare: 'KO02mb', cq_zone: '15', email: ' ' },
          { sources: { GRIDSQUARE: 'hamqth.com' }, cached_fields: ['QTH'] },
        ),
      },
      fields: ['NAME', 'QTH', 'GRIDSQUARE', 'CQZ', 'EMAIL'],
      expected: {
        NAME: [{ value: 'Jan', sources: ['qrz.com + hamqth.com'] }],
        QTH: [{ value: 'Warsaw', sources: ['qrz.com + hamqth.com · local cache'] }],
        GRIDSQUARE: [{ value: 'KO02mb', sources: ['hamqth.com'] }],
        CQZ: [{ value: '15', sources: ['qrz.com + hamqth.com'] }],
        EMAIL: [],
      },
    },
    {
      name: 'a wholly cached profile marks every field',
      callbook: { data: answer({ name: 'Jan' }, { cached: true }) },
      fields: ['NAME'],
      expected: { NAME: [{ value: 'Jan', sources: ['qrz.com · local cache'] }] },
    },
    {
      name: 'a callbook DXCC unlike the prefix comes first; each gives its country, code 0 none',
      history: history({ DXCC: '0' }, '', '230'),
      callbook: { data: answer({ dxcc: '269' }) },
      fields: ['DXCC', 'COUNTRY'],
      expected: {
        DXCC: [
          { value: '269', sources: ['qrz.com'] },
          { value: '230', sources: ['Prefix'] },
        ],
        COUNTRY: [
          { value: 'POLAND', sources: ['qrz.com'] },
          { value: 'FEDERAL REPUBLIC OF GERMANY', sources: ['Prefix'] },
        ],
      },
    },
    {
      name: 'a call never worked takes its zones from the country data; a callbook zone comes first',
      history: fixture<History>({ count: 0, last: null, dxcc: '291', cq_zone: '5', itu_zone: '8' }),
      callbook: { data: answer({ cq_zone: '4' }) },
      fields: ['CQZ', 'ITUZ', 'COUNTRY'],
      expected: {
        CQZ: [
          { value: '4', sources: ['qrz.com'] },
          { value: '5', sources: ['Prefix'] },
        ],
        ITUZ: [{ value: '8', sources: ['Prefix'] }],
        COUNTRY: [{ value: 'UNITED STATES OF AMERICA', sources: ['Prefix'] }],
      },
    },
  ];
  it.each(cases)('$name', ({ history: h, callbook, fields, expected }) => {
    expect(pick(contextCandidates(h, callbook ?? null), fields)).toEqual(expected);
  });

  it('a slashed call fills no location from the callbook: DXCC and country come from the prefix', () => {
    const values = contextCandidates(history({}, '', '230'), {
      data: answer({ name: 'Jan', qth: 'Warsaw', gridsquare: 'KO02mb', dxcc: '269', cq_zone: '15' }),
    });
    const filled = (call: string) => (['NAME', 'QTH', 'GRIDSQUARE', 'DXCC', 'COUNTRY', 'CQZ'] as const).map((f) => fillValue(values, f, call));
    expect(filled('SP1ABC/P')).toEqual(['Jan', '', '', '230', 'FEDERAL REPUBLIC OF GERMANY', '']);
    expect(filled('SP1ABC')).toEqual(['Jan', 'Warsaw', 'KO02mb', '269', 'POLAND', '15']);
  });
});

describe('the callbook in the panel', () => {
  it('shows the display name for an empty or the callbook’s own name, titled with its source', () => {
    const a = answer({ name: 'Jan', display_name: 'Jan Kowalski' }, { sources: { DISPLAY_NAME: 'hamqth.com' }, cached_fields: ['DISPLAY_NAME'] });
    const cases: [LookupReply | undefined, string, { text: string; source: string } | null][] = [
      [a, '', { text: 'Jan Kowalski', source: 'hamqth.com · local cache' }],
      [a, ' JAN', { text: 'Jan Kowalski', source: 'hamqth.com · local cache' }],
      [a, 'Janek', null],
      [answer({ name: 'Jan' }), '', null],
      [answer({ display_name: 'Jan K' }, { cached: true }), '', { text: 'Jan K', source: 'qrz.com · local cache' }],
      [undefined, '', null],
    ];
    for (const [given, name, expected] of cases) expect(profileDisplayName(given, name)).toEqual(expected);
  });

  it('links the known callbooks of the provider text, in its order', () => {
    expect(profileCallbooks('hamqth.com + qrz.com').map((c) => [c.provider, c.name])).toEqual([
      ['hamqth.com', 'HamQTH'],
      ['qrz.com', 'QRZ.com'],
    ]);
    expect(profileCallbooks('elsewhere')).toEqual([]);
  });
});

describe('the history of the call', () => {
  afterEach(() => vi.useRealTimers());

  it('keeps the data it shows when the same call answers the same again, without rendering, and takes a changed answer', async () => {
    vi.useFakeTimers();
    resetBridgeForTest();
    let asks = 0;
    let answer: Record<string, unknown> = {
      count: 2,
      b4: 1,
      today: 0,
      slots: [{ band: '20m', group: 'CW', ids: ['a', 'b'], confirmed: 1 }],
      contacts: [{ call: 'SP1ABC', fields: { NAME: 'Jan' } }],
    };
    const shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: 'Home', active: true }],
      desktop_request: byRequestKind(() => ({
        contact_history: () => {
          asks++;
          return structuredClone(answer);
        },
      })),
    });
    try {
      let renders = 0;
      const { result, rerender } = renderHook(
        (p: { refresh: string }) => {
          renders++;
          return useContactContext('SP1ABC', p.refresh, [], true, '20m', 'CW', '');
        },
        { initialProps: { refresh: '' } },
      );
      await settle(300);
      const first = result.current.history?.data;
      expect(first?.b4).toBe(1);
      const values = result.current.values;

      const shown = result.current.history;
      rerender({ refresh: 'saved' });
      const asked = renders;
      await settle(300);
      expect(result.current.history).toBe(shown);
      expect(result.current.history?.pending).toBeFalsy();
      expect(result.current.history?.data).toBe(first);
      expect(result.current.values).toBe(values);
      expect(asks).toBe(2);
      // Neither the request going out nor its answer renders the screen.
      expect(renders).toBe(asked);

      answer = { ...answer, b4: 2 };
      rerender({ refresh: 'saved again' });
      await settle(300);
      expect(result.current.history?.data).not.toBe(first);
      expect(result.current.history?.data?.b4).toBe(2);
    } finally {
      shell.remove();
    }
  });
});

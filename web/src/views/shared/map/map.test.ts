import { afterEach, describe, expect, it } from 'vitest';

import type { Channel } from '../../../generated/records';
import { reloadLanguageForTest } from '../../../i18n';
import { groupFeatures, groupStations, type MapStation } from './groups';
import { readMapOnline, storeMapOnline } from '../mapOnline';
import { glyphPart } from './pieces';

const station = (grid: string, call: string, count: number, channels: Channel[] = []): MapStation => ({
  grid,
  call,
  count,
  channels,
  id: `${call}-id`,
});

describe('map groups', () => {
  afterEach(() => {
    localStorage.clear();
    reloadLanguageForTest();
  });

  const log = [
    station('JO91qs', 'SP9ABC', 3),
    station('jo91AB', 'SP9XYZ', 2, ['lotw']),
    station('XX', 'BAD1', 4),
    station('KO02me', 'SP5A', 1),
    station('', 'NONE', 2),
  ];

  it('makes one square per 4-character locator and counts the rest as without a position', () => {
    localStorage.setItem('korvale.language', 'pl');
    reloadLanguageForTest();
    const { groups, invalid } = groupStations(log, 'grids');
    expect(groups.map((g) => [g.key, g.count, g.stations.length, g.confirmed])).toEqual([
      ['JO91', 5, 2, true],
      ['KO02', 1, 1, false],
    ]);
    expect(invalid).toBe(6);
    const features = groupFeatures(groups, 'grids', 'KO02', true).features;
    expect(features.map((f) => f.properties)).toEqual([
      { grid: 'JO91', active: false, tone: 'confirmed', label: 'JO91: 5 QSO · 2 stacje' },
      { grid: 'KO02', active: true, tone: 'worked', label: 'KO02 · SP5A: 1 QSO' },
    ]);
    expect(features[0].geometry).toEqual({
      type: 'Polygon',
      coordinates: [
        [
          [18, 51],
          [20, 51],
          [20, 52],
          [18, 52],
          [18, 51],
        ],
      ],
    });
  });

  it('makes one dot per logged locator in its display form, uncoloured when asked', () => {
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    const twice = [...log, station('JO91QS', 'SP9DEF', 1)];
    const { groups } = groupStations(twice, 'stations');
    expect(groups.map((g) => g.key)).toEqual(['JO91qs', 'JO91ab', 'KO02me']);
    const [first] = groupFeatures(groups, 'stations', '', false).features;
    expect(first.properties).toMatchObject({ tone: 'plain', label: 'JO91qs: 4 QSO · 2 stations' });
    expect(first.geometry).toEqual({
      type: 'Point',
      coordinates: [expect.closeTo(18 + 16 / 12 + 1 / 24, 9), expect.closeTo(51 + 18 / 24 + 1 / 48, 9)],
    });
  });
});

describe('base-map pieces', () => {
  it('reads the glyph URLs the style names and refuses any other form', () => {
    expect(glyphPart('korvale-glyphs://Noto%20Sans%20Regular/0-255')).toEqual({ kind: 'glyphs', font: 'Noto Sans Regular', range: '0-255' });
    expect(glyphPart('korvale-glyphs://Noto%20Sans%20Medium,Noto%20Sans%20Regular/256-511')).toMatchObject({
      font: 'Noto Sans Medium,Noto Sans Regular',
    });
    for (const url of [
      'korvale-glyphs://Noto%20Sans%20Regular/0',
      'https://x/Noto/0-255',
      'korvale-glyphs://a/b/0-255',
      'korvale-glyphs://%E0%A4%A/0-255',
    ]) {
      expect(() => glyphPart(url), url).toThrow('glyphs');
    }
  });

  it('keeps the detail map on unless it was turned off', () => {
    expect(readMapOnline()).toBe(true);
    storeMapOnline(false);
    expect(localStorage.getItem('korvale.map.online')).toBe('off');
    expect(readMapOnline()).toBe(false);
    storeMapOnline(true);
    expect(localStorage.getItem('korvale.map.online')).toBeNull();
    localStorage.setItem('korvale.map.online', 'yes');
    expect(readMapOnline()).toBe(true);
  });
});

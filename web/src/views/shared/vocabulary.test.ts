import { describe, expect, it } from 'vitest';

import { VOCABULARY } from './fixtures';
import { automaticSideband, submodeAfter } from './vocabulary';

describe('submodes', () => {
  it.each([
    ['SSB', '40m', 'LSB'],
    [' ssb ', '20M', 'USB'],
    ['SSB', '2m', ''],
    ['CW', '20m', ''],
  ])('the automatic sideband of %j on %s is %j', (mode, band, side) => expect(automaticSideband(mode, band, VOCABULARY)).toBe(side));

  it.each([
    ['the automatic sideband follows the band', 'USB', ['20m', 'SSB'], ['40m', 'SSB'], 'LSB'],
    ['a sideband chosen against the band stays', 'LSB', ['20m', 'SSB'], ['40m', 'SSB'], 'LSB'],
    ['an empty one takes the automatic sideband', '', ['20m', 'CW'], ['20m', 'SSB'], 'USB'],
    ['one the new mode lacks gives way', 'USB', ['20m', 'SSB'], ['20m', 'CW'], ''],
    ['one not in the vocabulary gives way', 'PKTUSB', ['20m', 'SSB'], ['40m', 'SSB'], 'LSB'],
  ] as const)('%s', (_, submode, [b0, m0], [b1, m1], expected) =>
    expect(submodeAfter(submode, { band: b0, mode: m0 }, { band: b1, mode: m1 }, VOCABULARY)).toBe(expected),
  );
});

import { describe, expect, it } from 'vitest';

import { distanceAndBearing, formatLocator, locatorBounds, locatorCentre, locatorDistance, stationBearing } from './locator';

describe('locators', () => {
  it('bounds and centres', () => {
    // JO31 (51° N) lies in JO, so the field runs from 50° to 60° north.
    expect(locatorBounds('JO')).toMatchObject({ lon: 0, lat: 50, width: 20, height: 10 });
    expect(locatorBounds('JO31')).toMatchObject({ lon: 6, lat: 51, width: 2, height: 1 });
    const sub = locatorBounds('jo31mb')!;
    expect(sub.lon).toBeCloseTo(7);
    expect(sub.lon + sub.width).toBeCloseTo(7 + 5 / 60);
    const ext = locatorBounds('JO31MB55')!;
    expect(ext.width).toBeCloseTo(sub.width / 10);
    for (const bad of ['JO3', 'JO31M', 'JO31MB5', 'SZ12', '']) expect(locatorBounds(bad)).toBeNull();
    expect(locatorCentre('JO')).toBeNull();
    expect(formatLocator('ko02MB')).toBe('KO02mb');
  });

  it('distance and bearing: exact from locators, rough to the country', () => {
    expect(distanceAndBearing(52.5, 21, 51.5, 7)).toEqual({ km: 963, bearing: 269 });
    expect(stationBearing('JO31', 'JO31')).toEqual({ km: 0, bearing: 0, rough: false });
    expect(stationBearing('KO02', 'JO31')).toEqual({ km: 963, bearing: 269, rough: false });
    expect(stationBearing('KO02', '', { latitude: 51.5, longitude: 7 })).toEqual({ km: 963, bearing: 269, rough: true });
    expect(stationBearing('', 'JO31', { latitude: 51.5, longitude: 7 })).toBeNull();
    // One square of latitude is a degree: about 111 km.
    expect(locatorDistance('KO02', 'KO03')).toEqual({ km: 111, bearing: 0 });
  });

  // A field alone has bounds but no centre, whichever side it is on and
  // however it is written.
  it.each([
    ['JO', 'JO31'],
    ['JO31', 'jo'],
    [' KO ', 'KO02'],
    ['KO02mb', 'JO'],
  ])('a two-character square gives no path: %s to %s', (own, other) => {
    expect(locatorDistance(own, other)).toBeNull();
    expect(stationBearing(own, other)).toBeNull();
  });

  it('a two-character square of the other station falls back to the country', () => {
    expect(stationBearing('KO02', 'JO', { latitude: 51.5, longitude: 7 })).toEqual({ km: 963, bearing: 269, rough: true });
    expect(stationBearing('KO', 'JO31', { latitude: 51.5, longitude: 7 })).toBeNull();
  });
});

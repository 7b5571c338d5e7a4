// A small vocabulary for tests: two bands, one of them lower sideband.
import type { Vocabulary } from './vocabulary';

export const VOCABULARY: Vocabulary = {
  bands: [
    { name: '40m', low_hz: 7_000_000, high_hz: 7_200_000 },
    { name: '20m', low_hz: 14_000_000, high_hz: 14_350_000 },
  ],
  modes: ['CW', 'SSB', 'FT8'],
  submodes: { SSB: ['USB', 'LSB'], FT8: [] },
  lower_sideband_bands: ['40m'],
};

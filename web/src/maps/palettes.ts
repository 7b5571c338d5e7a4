// The map's colours for the light and the dark theme. A pair is [accent,
// plain]: the accent marks the chosen place.
export interface Palette {
  water: string;
  land: string;
  grid: string;
  coast: string;
  borders: string;
  square: readonly [string, string];
  edge: readonly [string, string];
  hover: string;
  station: readonly [string, string];
  own: string;
  theirs: string;
  ring: string;
  confirmed: string;
  confirmedEdge: string;
  worked: string;
  workedEdge: string;
}

export interface DetailPalette {
  water: string;
  land: string;
  river: string;
  forest: string;
  grass: string;
  ice: string;
  sand: string;
  borders: string;
  region: string;
  label: string;
  labelMinor: string;
  halo: string;
}

export type ThemeName = 'light' | 'dark';

export const PALETTES: Record<ThemeName, Palette> = {
  light: {
    water: '#e4eff0',
    land: '#f3f4e9',
    grid: '#b8ced0',
    coast: '#b8cbbb',
    borders: '#9fb2a3',
    square: ['#1d4ed8', '#387961'],
    edge: ['#1e40af', '#285d4c'],
    hover: '#285d4c',
    station: ['#1d4ed8', '#387961'],
    own: '#1f2328',
    theirs: '#1d4ed8',
    ring: '#ffffff',
    confirmed: '#a88a00',
    confirmedEdge: '#76650a',
    worked: '#ecdc94',
    workedEdge: '#a88a00',
  },
  dark: {
    water: '#0f2329',
    land: '#1b2a2b',
    grid: '#35505a',
    coast: '#3b5654',
    borders: '#4a6661',
    square: ['#3fd8f5', '#3fa58a'],
    edge: ['#8be9fb', '#7dd3bd'],
    hover: '#8ad9c7',
    station: ['#3fd8f5', '#5cc8a8'],
    own: '#f2f2f0',
    theirs: '#f2c12e',
    ring: '#0f2329',
    confirmed: '#f2c12e',
    confirmedEdge: '#ffd866',
    worked: '#5a4b17',
    workedEdge: '#c9a227',
  },
};

export const DETAIL_PALETTES: Record<ThemeName, DetailPalette> = {
  light: {
    water: '#e4eff0',
    land: '#f3f4e9',
    river: '#c4dadd',
    forest: '#e5ecd9',
    grass: '#eef1e1',
    ice: '#f7fafa',
    sand: '#f4f1e2',
    borders: '#9fb2a3',
    region: '#b9c7bc',
    label: '#4c5d58',
    labelMinor: '#71817c',
    halo: '#f3f4e9',
  },
  dark: {
    water: '#0f2329',
    land: '#1b2a2b',
    river: '#1d3a42',
    forest: '#1c2d2a',
    grass: '#1e2c2b',
    ice: '#243336',
    sand: '#242d29',
    borders: '#4a6661',
    region: '#36504c',
    label: '#a9bdb6',
    labelMinor: '#80958f',
    halo: '#1b2a2b',
  },
};

// The theme a palette belongs to, so the detail palette can follow it.
export const themeOf = (palette: Palette): ThemeName => (palette === PALETTES.dark ? 'dark' : 'light');

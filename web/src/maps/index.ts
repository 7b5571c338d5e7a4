// Shared map pieces: palettes, the style, the grid and path math, the
// built-in world and the detail map's fallback.
export * from './fallback';
export { geography, WORLD_SOURCE } from './geography';
export * from './grid';
export * from './palettes';
export * from './path';
export * from './style';

// The 1:50 m outlines of the built-in world, loaded as a chunk of their own.
export { default as land } from 'world-atlas/land-50m.json';
export { default as countries } from 'world-atlas/countries-50m.json';

// The built-in world: land, coast lines and country borders from the
// Natural Earth outlines, and the graticule, so the map draws with no
// network at all. A map first draws the small-scale outlines (1:110 m), a
// tenth of the points, which look the same at the zoom it opens at; the
// 1:50 m outlines, in a chunk of their own, take their place once it shows.
import type { Feature, FeatureCollection, MultiLineString } from 'geojson';
import { feature, mesh } from 'topojson-client';
import type { GeometryCollection, Topology } from 'topojson-specification';
import coarseCountries from 'world-atlas/countries-110m.json';
import coarseLand from 'world-atlas/land-110m.json';

type Land = Topology<{ land: GeometryCollection }>;
type Countries = Topology<{ countries: GeometryCollection }>;

// The source of the built-in world in a map's style.
export const WORLD_SOURCE = 'world';

// What a feature of the built-in world draws, as its `kind`.
export type WorldPart = 'land' | 'coast' | 'borders' | 'graticule';

const lines = (geometry: MultiLineString): Feature<MultiLineString> => ({ type: 'Feature', properties: {}, geometry });
const part = (kind: WorldPart, f: Feature): Feature => ({ ...f, properties: { ...f.properties, kind } });

// The whole world as one collection: one source has the workers send its
// tiles back once for all of its parts.
function world(land: Land, countries: Countries): FeatureCollection {
  const landShape = feature(land, land.objects.land);
  const landParts = 'features' in landShape ? landShape.features : [landShape];
  return {
    type: 'FeatureCollection',
    features: [
      ...landParts.map((f) => part('land', f)),
      part('coast', lines(mesh(land, land.objects.land))),
      part('borders', lines(mesh(countries, countries.objects.countries, (a, b) => a !== b))),
      part('graticule', graticule()),
    ],
  };
}

let coarse: FeatureCollection | undefined;
let fine: Promise<FeatureCollection> | undefined;

// The small-scale world, converted once, on first use.
export function coarseGeography(): FeatureCollection {
  return (coarse ??= world(coarseLand as unknown as Land, coarseCountries as unknown as Countries));
}

// The detailed world, loaded and converted once, on first use.
export function geography(): Promise<FeatureCollection> {
  fine ??= import('./fineWorld').then(({ land, countries }) => world(land as unknown as Land, countries as unknown as Countries));
  return fine;
}

export function graticule(): Feature<MultiLineString> {
  const coordinates: [number, number][][] = [];
  for (let lon = -160; lon <= 160; lon += 20) {
    coordinates.push([
      [lon, -85],
      [lon, 85],
    ]);
  }
  for (let lat = -80; lat <= 80; lat += 10) {
    coordinates.push([
      [-180, lat],
      [180, lat],
    ]);
  }
  return lines({ type: 'MultiLineString', coordinates });
}

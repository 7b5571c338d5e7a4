// The built-in world: land, coast lines and country borders from the
// Natural Earth outlines (1:50 m), and the graticule. Part of the map's own
// chunk, so the map draws with no network at all.
import type { Feature, FeatureCollection, MultiLineString } from 'geojson';
import { feature, mesh } from 'topojson-client';
import type { GeometryCollection, Topology } from 'topojson-specification';
import countriesTopology from 'world-atlas/countries-50m.json';
import landTopology from 'world-atlas/land-50m.json';

type Land = Topology<{ land: GeometryCollection }>;
type Countries = Topology<{ countries: GeometryCollection }>;

// What a feature of the built-in world draws, as its `kind`.
export type WorldPart = 'land' | 'coast' | 'borders' | 'graticule';

let built: FeatureCollection | undefined;

const lines = (geometry: MultiLineString): Feature<MultiLineString> => ({ type: 'Feature', properties: {}, geometry });
const part = (kind: WorldPart, f: Feature): Feature => ({ ...f, properties: { ...f.properties, kind } });

// The whole world as one collection, converted once, on first use: one
// source has the workers send its tiles back once for all of its parts.
export function geography(): FeatureCollection {
  if (!built) {
    const land = landTopology as unknown as Land;
    const countries = countriesTopology as unknown as Countries;
    const landShape = feature(land, land.objects.land);
    const landParts = 'features' in landShape ? landShape.features : [landShape];
    built = {
      type: 'FeatureCollection',
      features: [
        ...landParts.map((f) => part('land', f)),
        part('coast', lines(mesh(land, land.objects.land))),
        part('borders', lines(mesh(countries, countries.objects.countries, (a, b) => a !== b))),
        part('graticule', graticule()),
      ],
    };
  }
  return built;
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

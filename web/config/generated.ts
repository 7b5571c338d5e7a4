// The back end's record types are written by the build into
// src/generated/records.ts. The page imports them as types only, which leave
// nothing in the bundle, so without this check the dev server and the tests
// would run on without the file and never say so.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

export const GENERATED_RECORDS = 'src/generated/records.ts';

export function requireGeneratedRecords(): Plugin {
  return {
    name: 'korvale-generated-records',
    configResolved(config) {
      const file = join(config.root, GENERATED_RECORDS);
      if (!existsSync(file)) {
        throw new Error(
          `${file} is missing: the build writes it from the back end's field tables. ` +
            'Run "cmake --preset dev && cmake --build --preset dev --target korvale-ts-records" in the repository first.',
        );
      }
    },
  };
}

// The build writes two files into src/generated: records.ts (the back end's
// record types) and dxcc.ts (the DXCC entity list the back end embeds). The
// page imports the records as types only, which leave nothing in the bundle,
// so without this check the dev server and the tests would run on without
// them and never say so.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

export const GENERATED_FILES = ['src/generated/records.ts', 'src/generated/dxcc.ts'];

export function requireGeneratedRecords(): Plugin {
  return {
    name: 'korvale-generated-records',
    configResolved(config) {
      for (const name of GENERATED_FILES) {
        const file = join(config.root, name);
        if (!existsSync(file)) {
          throw new Error(
            `${file} is missing: the build writes it from the back end's tables. ` +
              'Run "cmake --preset dev && cmake --build --preset dev --target korvale-ts-records" in the repository first.',
          );
        }
      }
    },
  };
}

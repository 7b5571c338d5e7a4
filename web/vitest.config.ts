import { availableParallelism } from 'node:os';

import { defineConfig } from 'vitest/config';

import { requireGeneratedRecords } from './config/generated.ts';

export default defineConfig({
  plugins: [requireGeneratedRecords()],
  test: {
    environment: 'jsdom',
    // The machine is shared with builds; role queries over a whole shell
    // can take seconds there, and a long test near a minute. One deadline
    // for every file: a file's own lower one failed under load.
    testTimeout: 120_000,
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    setupFiles: ['src/test-setup.ts'],
    // A fresh environment per file was most of the suite's time; src/test-setup.ts resets instead.
    isolate: false,
    // One worker per core; the default leaves one of them idle.
    maxWorkers: availableParallelism(),
  },
});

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
  },
});

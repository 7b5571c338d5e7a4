import { defineConfig } from 'vitest/config';

import { requireGeneratedRecords } from './config/generated.ts';

export default defineConfig({
  plugins: [requireGeneratedRecords()],
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
  },
});

import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

import { requireGeneratedRecords } from './config/generated.ts';

// Relative asset addresses: the window serves the files at the root of its
// own scheme, the loopback host below a per-launch secret.
export default defineConfig({
  base: './',
  plugins: [requireGeneratedRecords(), react()],
  build: {
    outDir: 'dist',
    // Fonts and images stay files: the content policy allows no data: fonts.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 4096,
  },
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
});

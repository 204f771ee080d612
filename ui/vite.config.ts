import { defineConfig } from 'vitest/config';

// The page is served by the program from its embedded asset table, under its own origin's root.
export default defineConfig({
  base: '/',
  build: { outDir: 'dist', emptyOutDir: true, assetsInlineLimit: 0 },
  test: { environment: 'jsdom', include: ['src/**/*.test.ts'] },
});

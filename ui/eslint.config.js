// Lint for the page and its test tools: JavaScript's and TypeScript's recommended rules, React's hook rules (hooks
// called unconditionally, effect dependencies complete) and, for the page's own code, the rules that catch a
// promise left unhandled. `npm run lint` runs it; scripts/test fails on a finding.
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default defineConfig(
  { ignores: ['dist/', 'node_modules/'] },
  { linterOptions: { reportUnusedDisableDirectives: 'error' } },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    rules: {
      // `const { [key]: _gone, ...rest } = o` is how a key is left out of a copy.
      '@typescript-eslint/no-unused-vars': ['error', { ignoreRestSiblings: true }],
    },
  },
  {
    files: ['**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  // The page's own code (not its tests) with types: a promise nobody awaits or catches loses its failure.
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/**/*.test.{ts,tsx}'],
    languageOptions: { parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname } },
    rules: {
      '@typescript-eslint/no-floating-promises': 'error',
      // Event handlers may be async: React ignores what they return, and each one handles its own failure.
      '@typescript-eslint/no-misused-promises': ['error', { checksVoidReturn: { attributes: false } }],
    },
  },
  // Tests and the test doubles hand loosely shaped payloads around (recorded call arguments, fixture data, fake
  // browser objects): `any` there is deliberate.
  {
    files: ['**/*.test.{ts,tsx,mjs}', 'src/host/mock.ts', 'e2e/**'],
    rules: { '@typescript-eslint/no-explicit-any': 'off' },
  },
  // The page and the scripts loaded into it run in the browser.
  { files: ['src/**', 'fallback/**', 'harness/page-bridge.js'], languageOptions: { globals: globals.browser } },
  // The browser suites, the harness and the tools run in Node; the suites also hand functions to the page.
  {
    files: ['e2e/**', 'harness/*.mjs', 'tools/**', '*.config.*'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);

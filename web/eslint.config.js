// The front end's lint: the recommended rules of ESLint and typescript-eslint,
// and React's hooks rules. No rule needs type information, so the check runs
// before the build has written src/generated/.
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default defineConfig(
  { ignores: ['dist/', 'src/generated/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  { languageOptions: { globals: globals.browser } },
  // As the compiler's noUnusedParameters: a parameter named _x is unused on purpose.
  { rules: { '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }] } },
  // A component, a hook or a plain function reads in one go: one over 150
  // lines is split into named parts, and a file over 500 by concern.
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: ['src/**/*.test.{ts,tsx}'],
    rules: { 'max-lines-per-function': ['error', { max: 150 }], 'max-lines': ['error', { max: 500 }] },
  },
  // Build configuration and the browser and performance tests run in Node.
  { files: ['config/**', 'tests/**', '*.config.{js,ts}'], languageOptions: { globals: globals.node } },
);

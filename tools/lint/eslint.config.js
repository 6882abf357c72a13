// ESLint for the web client (src/web): the recommended JavaScript and TypeScript rules and React's
// hooks rules. Run through scripts/lint.sh.
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      // Screens load their data when they open: the loader marks itself busy before it awaits the
      // service, which this rule reports although nothing cascades (one render per load).
      'react-hooks/set-state-in-effect': 'off',
      // A leading underscore marks a parameter a signature needs but the body does not use.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      // One import line per module (a type-only line beside it is allowed).
      'no-duplicate-imports': ['error', { allowSeparateTypeImports: true }],
    },
  },
  {
    // A screen folder reaches the service only through its own <feature>Api.ts, so every call
    // of a screen is found in one file. Tests may prepare the cache themselves.
    files: ['sales/**/*.{ts,tsx}', 'finance/**/*.{ts,tsx}', 'core/dashboard/**/*.{ts,tsx}'],
    ignores: ['**/*Api.ts', '**/*.test.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              regex: '(^|/)core/api(/|$)|^\\.\\./api(/|$)',
              message: "Call the service through this folder's <feature>Api.ts.",
            },
          ],
        },
      ],
    },
  },
);

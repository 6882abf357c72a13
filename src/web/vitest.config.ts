import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { exportBuildSettings } from './build-settings.ts';

exportBuildSettings();

export default defineConfig({
  plugins: [react()],
  test: {
    environment: 'jsdom',
    setupFiles: ['./test/setup.ts'],
    include: ['build-settings.test.ts', 'core/**/*.test.{ts,tsx}', 'sales/**/*.test.{ts,tsx}', 'finance/**/*.test.{ts,tsx}'],
    reporters: ['default', './test/count-reporter.ts'],
    restoreMocks: true,
    // A guard against a test that hangs, not a speed limit: whole screens on a busy machine take their time.
    testTimeout: 60_000,
  },
});

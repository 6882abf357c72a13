import { spawnSync } from 'node:child_process';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { readBuildSettings } from './build-settings.ts';

const cmakeRule = resolve(import.meta.dirname, '../../cmake/BuildSettings.cmake');
const buildEnv = resolve(import.meta.dirname, '../../config/build.env');

// What CMake makes of the same file under the same environment.
function cmakeSettings(env: Record<string, string>): Map<string, string> {
  // CMake's messages go to the standard error.
  const run = spawnSync('cmake', [`-DQIMO_PRINT_BUILD_SETTINGS=${buildEnv}`, '-P', cmakeRule], {
    env: { PATH: process.env.PATH ?? '', ...env },
    encoding: 'utf8',
  });
  expect(run.status).toBe(0);
  return new Map(
    run.stderr
      .split('\n')
      .filter((line) => line.startsWith('QIMO_'))
      .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)] as [string, string]),
  );
}

describe('build settings', () => {
  it.each([
    ['the file alone', {}],
    ['environment overrides', { QIMO_VERSION: '9.8.7', QIMO_UPDATE_ENDPOINT: 'https://updates.test/latest.json' }],
  ])('CMake and the web build read the same values: %s', (_name, env: Record<string, string>) => {
    const web = readBuildSettings(buildEnv, env);
    expect(cmakeSettings(env)).toEqual(web);
    for (const [key, value] of Object.entries(env)) expect(web.get(key)).toBe(value);
    expect(web.get('QIMO_UPDATE_PUBKEY')).toMatch(/^[A-Za-z0-9+/=]{40,}$/);
  });
});

import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

const defaultFile = resolve(import.meta.dirname, '../../config/build.env');

// The installation's build settings (config/build.env): each QIMO_* entry, where a variable of
// the same name in the environment wins over the file. CMake reads them by the same rule
// (cmake/BuildSettings.cmake), so the shell and the client always agree.
export function readBuildSettings(file = defaultFile, env: Record<string, string | undefined> = process.env): Map<string, string> {
  const settings = new Map<string, string>();
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const match = /^\s*(QIMO_[A-Z0-9_]+)=(.*)$/.exec(line);
    if (!match) continue;
    const [, key, value] = match as unknown as [string, string, string];
    settings.set(key, env[key] ?? value.trim());
  }
  return settings;
}

// Exposes each setting to the client as VITE_QIMO_*; a VITE_ variable already set wins.
export function exportBuildSettings(file = defaultFile): void {
  for (const [key, value] of readBuildSettings(file)) {
    const viteKey = `VITE_${key}`;
    if (process.env[viteKey] === undefined) process.env[viteKey] = value;
  }
}

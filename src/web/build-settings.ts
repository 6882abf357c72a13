import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

// Reads the installation's build settings (config/build.env) and exposes each
// QIMO_* entry to the client as VITE_QIMO_*. A variable already set in the
// environment wins, so a build can override one setting without editing the file.
export function exportBuildSettings(file = resolve(import.meta.dirname, '../../config/build.env')): void {
  const text = readFileSync(file, 'utf8');
  for (const line of text.split('\n')) {
    const match = /^\s*(QIMO_[A-Z0-9_]+)=(.*)$/.exec(line);
    if (!match) continue;
    const [, key, value] = match as unknown as [string, string, string];
    const viteKey = `VITE_${key}`;
    if (process.env[viteKey] === undefined) {
      process.env[viteKey] = process.env[key] ?? value.trim();
    }
  }
}

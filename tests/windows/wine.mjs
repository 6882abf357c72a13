// Running the Windows release under Debian's wine64, headless, in prefixes the tests make.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { jsonRequest } from '../lib/http.mjs';

export const WINE = process.env.QIMO_WINE64 || '/usr/lib/wine/wine64';
export const BUILD = process.env.QIMO_WINDOWS_BUILD || 'build/windows';
const WINESERVER = join(dirname(WINE), 'wineserver');

export function wineEnv(prefix, extra = {}) {
  const env = { ...process.env, WINEPREFIX: prefix, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return { ...env, ...extra };
}

/** Makes a new prefix (or reuses one marked ready when `reuse`). */
export function makePrefix(prefix, { reuse = false } = {}) {
  if (reuse && existsSync(join(prefix, '.qimo-ready'))) return prefix;
  rmSync(prefix, { recursive: true, force: true });
  mkdirSync(dirname(prefix), { recursive: true });
  const boot = spawnSync(WINE, ['wineboot', '--init'], { env: wineEnv(prefix), encoding: 'utf8' });
  waitForWine(prefix);
  if (boot.status !== 0 || !existsSync(join(prefix, 'drive_c', 'windows'))) {
    throw new Error(`wineboot failed: ${boot.stderr}`);
  }
  writeFileSync(join(prefix, '.qimo-ready'), '');
  return prefix;
}

/** Runs a Windows program to its end; stdout as UTF-8 text. */
export function runWine(prefix, args, extraEnv = {}) {
  const result = spawnSync(WINE, args, { env: wineEnv(prefix, extraEnv), encoding: 'utf8', timeout: 300_000 });
  return { status: result.status, stdout: result.stdout ?? '', stderr: result.stderr ?? '' };
}

/** The same without blocking this process (a server of the test must keep answering meanwhile). */
export function runWineAsync(prefix, args, extraEnv = {}) {
  return new Promise((resolve) => {
    const child = spawn(WINE, args, { env: wineEnv(prefix, extraEnv) });
    let stdout = '';
    let stderr = '';
    const drained = [child.stdout, child.stderr].map((stream) => new Promise((done) => stream.once('end', done)));
    child.stdout.setEncoding('utf8').on('data', (chunk) => (stdout += chunk));
    child.stderr.setEncoding('utf8').on('data', (chunk) => (stderr += chunk));
    // The program's last lines may still be in the pipes when it exits. Wine's own helpers can
    // hold the pipes open after that, so the wait for them is short.
    child.once('exit', (status) => {
      const pause = new Promise((done) => setTimeout(done, 2000));
      void Promise.race([Promise.all(drained), pause]).then(() => resolve({ status, stdout, stderr }));
    });
  });
}

/** Waits until every process of the prefix has ended (an uninstaller re-runs itself from a copy). */
export function waitForWine(prefix) {
  spawnSync(WINESERVER, ['-w'], { env: wineEnv(prefix) });
}

export function stopWine(prefix) {
  spawnSync(WINESERVER, ['-k'], { env: wineEnv(prefix) });
  waitForWine(prefix);
}

/**
 * Starts a service executable under wine and resolves once it prints its listening line.
 * Returns { port, child, output(), stop() }.
 */
export function startService(prefix, exe, env) {
  const child = spawn(WINE, [exe], { env: wineEnv(prefix, { HOST: '127.0.0.1', PORT: '0', ...env }) });
  let output = '';
  return new Promise((resolve, reject) => {
    const onData = (chunk) => {
      output += chunk;
      const match = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
      if (match) {
        child.stdout.off('data', onData);
        resolve({
          port: Number(match[1]),
          child,
          output: () => output,
          stop: () =>
            new Promise((done) => {
              if (child.exitCode !== null) return done();
              child.once('exit', () => done());
              child.kill('SIGKILL');
            }),
        });
      }
    };
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', onData);
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => (output += chunk));
    child.once('exit', (code) => reject(new Error(`the service ended (${code}): ${output}`)));
  });
}

/** Calls the service's JSON API; answers { status, body }. */
export function api(port, method, path, body, token) {
  return jsonRequest(`http://127.0.0.1:${port}${path}`, { method, body, token });
}

/** Decodes a string value of wine's registry files (system.reg), which escape non-ASCII as \x####. */
export function registryValue(regFileText, keyPath, name) {
  const header = `[${keyPath.replace(/\\/g, '\\\\')}]`;
  const start = regFileText.toLowerCase().indexOf(header.toLowerCase());
  if (start < 0) return undefined;
  const end = regFileText.indexOf('\n[', start + header.length);
  const section = regFileText.slice(start, end < 0 ? undefined : end);
  const line = section.split('\n').find((l) => l.startsWith(`"${name}"=`));
  if (!line) return undefined;
  const raw = line.slice(name.length + 3);
  if (raw.startsWith('dword:')) return parseInt(raw.slice(6), 16);
  return raw
    .replace(/^"|"$/g, '')
    .replace(/\\x([0-9a-fA-F]{1,4})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)))
    .replace(/\\\\/g, '\\')
    .replace(/\\"/g, '"');
}

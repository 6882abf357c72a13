// The Windows release's figures: the installer's and each executable's size, and the service's
// start to its first answer under wine64 beside the Linux build on this machine (median of 5,
// each start on a new data folder). Needs `make windows` (and `make build`).
// Prints bench-figure lines (ids in bench/table.mjs).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { makePrefix, stopWine, wineEnv, WINE } from '../tests/windows/wine.mjs';

const BUILD = resolve(process.env.QIMO_WINDOWS_BUILD || 'build/windows');
const LINUX_BACKEND = resolve('build/backend/qimo-backend');
const WINDOWS_BACKEND = join(BUILD, 'backend', 'qimo-backend.exe');
const RUNS = 5;

const mib = (file) => statSync(file).size / (1024 * 1024);
const figure = (id, value) => console.log(`bench-figure|${id}|${value.toFixed(2)}`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// From the spawn to the first answer of GET / on the port the service prints.
async function startToFirstAnswer(command, args, env) {
  const dataDir = mkdtempSync(join(tmpdir(), 'qimo-bench-start-'));
  const started = performance.now();
  const child = spawn(command, args, {
    env: { ...env, HOST: '127.0.0.1', PORT: '0', QIMO_DATA_DIR: dataDir, QIMO_ADMIN_PASSWORD: 'bench-pass-1234' },
  });
  try {
    let output = '';
    child.stdout.setEncoding('utf8');
    const port = await new Promise((done, fail) => {
      child.stdout.on('data', (chunk) => {
        output += chunk;
        const match = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
        if (match) done(Number(match[1]));
      });
      child.once('exit', (code) => fail(new Error(`the service ended (${code})`)));
    });
    for (;;) {
      try {
        await (await fetch(`http://127.0.0.1:${port}/api/v1/auth/me`)).text();
        return performance.now() - started;
      } catch {
        await new Promise((r) => setTimeout(r, 5));
      }
    }
  } finally {
    child.kill('SIGKILL');
    await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
    rmSync(dataDir, { recursive: true, force: true });
  }
}

async function medianStart(command, args, env) {
  const times = [];
  for (let i = 0; i < RUNS; i += 1) times.push(await startToFirstAnswer(command, args, env));
  return median(times);
}

const installer = existsSync(BUILD) && readdirSync(BUILD).find((name) => /^qimo-erp_.*_x64-setup\.exe$/.test(name));
if (!installer || !existsSync(WINDOWS_BACKEND)) {
  console.log('windows-release: no Windows build (run `make windows`); nothing measured');
  process.exit(0);
}
console.log(`installer ${installer}: ${mib(join(BUILD, installer)).toFixed(2)} MiB`);
figure('windows-installer-mib', mib(join(BUILD, installer)));
figure('windows-backend-exe-mib', mib(WINDOWS_BACKEND));
for (const shell of ['qimo-erp-desktop.exe', join('shell', 'qimo-erp-desktop.exe')]) {
  if (existsSync(join(BUILD, shell))) figure('windows-shell-exe-mib', mib(join(BUILD, shell)));
}
if (existsSync(LINUX_BACKEND)) figure('linux-backend-mib', mib(LINUX_BACKEND));

const prefix = makePrefix(join(BUILD, 'bench-prefix'), { reuse: true });
try {
  const wine = await medianStart(WINE, [WINDOWS_BACKEND], wineEnv(prefix));
  console.log(`service start to first answer under wine64, median of ${RUNS}: ${wine.toFixed(0)} ms`);
  figure('windows-backend-start-ms', wine);
  if (existsSync(LINUX_BACKEND)) {
    const linux = await medianStart(LINUX_BACKEND, [], process.env);
    console.log(`service start to first answer on Linux, median of ${RUNS}: ${linux.toFixed(0)} ms`);
    figure('linux-backend-start-ms', linux);
  }
} finally {
  stopWine(prefix);
}

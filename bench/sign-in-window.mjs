#!/usr/bin/env node
// Sign-in to a dashboard with figures, side by side in one run: the desktop
// shell's window (WebKitGTK, under Xvfb) against Debian's chromium (headless),
// both at 1440×900 against the reference backend's demo shop. Timed from the
// click on "تسجيل الدخول" (the form drawn and filled) to the dashboard's first
// figure drawn (a stat value present, then one animation frame); each run
// starts signed out (the session removed, the page reloaded). Both sides run
// the same page function. Goal: the window not markedly slower (ratio ≤ 1.5).
// The service listens on the client's own port (3000), which must be free.
// Medians of 5 runs after one warm-up (QIMO_BENCH_RUNS to change).
// Settings (environment), besides the e2e harness's:
//   QIMO_WEB_DIST      the web client chromium is served (default src/web/dist
//                      when built, else a fresh build); the shell serves the
//                      client it embedded when it was built
//   QIMO_SHELL_BIN     the test-hooks shell (default build/shell/qimo-erp-desktop-testhooks)
//   QIMO_BENCH_SHOTS   a folder: keeps a screenshot of each side after the last sign-in
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { ADMIN_USERNAME, Backend, REPO_ROOT, STATE_DEADLINE_MS, WEB_DIR, launchBrowser, makeTempDir } from '../tests/e2e/harness.mjs';

const RUNS = Number(process.env.QIMO_BENCH_RUNS) || 5;
const VIEWPORT = { width: 1440, height: 900 }; // the shell window's own size
const SHELL_BIN = process.env.QIMO_SHELL_BIN || join(REPO_ROOT, 'build/shell/qimo-erp-desktop-testhooks');
const SHOTS = process.env.QIMO_BENCH_SHOTS;

if (!existsSync(SHELL_BIN)) throw new Error(`shell not found: ${SHELL_BIN} (run make build or set QIMO_SHELL_BIN)`);
if (SHOTS) mkdirSync(SHOTS, { recursive: true });
if (!process.env.QIMO_WEB_DIST && !existsSync(join(WEB_DIR, 'dist/index.html'))) {
  const outDir = makeTempDir('qimo-bench-dist-');
  execFileSync('npx', ['vite', 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'warn'], { cwd: WEB_DIR, stdio: 'inherit' });
  process.env.QIMO_WEB_DIST = outDir;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/**
 * In the page, on the login screen: fills the form, clicks "تسجيل الدخول" and
 * resolves with the milliseconds until the dashboard's first figure is drawn.
 * Runs as it stands in chromium and, as text, in the shell's probe.
 */
async function timeSignIn({ username, password }) {
  const present = (find) =>
    new Promise((resolve) => {
      const check = () => {
        const found = find();
        if (found) {
          observer.disconnect();
          resolve(found);
        }
      };
      const observer = new MutationObserver(check);
      observer.observe(document.documentElement, { childList: true, subtree: true, attributes: true });
      check();
    });
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const field = (placeholder) => document.querySelector(`input[placeholder="${placeholder}"]`);
  // React takes typed text through the native setter and an input event.
  const type = (input, text) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const button = await present(() =>
    [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'تسجيل الدخول' && !b.disabled),
  );
  await document.fonts.ready;
  type(field('أدخل اسم المستخدم'), username);
  type(field('أدخل كلمة المرور'), password);
  await frame();
  await frame();
  // The first figure, or the login screen's refusal.
  const refusal = () => field('أدخل كلمة المرور') && document.querySelector('[role="alert"]');
  const drawn = present(() => document.querySelector('[data-testid="stat-value"]') || refusal()).then((shown) => {
    if (shown.getAttribute('role') === 'alert') throw new Error(`sign-in refused: ${shown.textContent.trim()}`);
    return new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0)));
  });
  const start = performance.now();
  button.click();
  return (await drawn) - start;
}

/** Signs out as the client's logout does: the two session keys go, the cache stays. */
function signOut() {
  localStorage.removeItem('qimo_auth_token');
  localStorage.removeItem('qimo_auth_user');
}

/** Chromium: one warm-up and RUNS timed sign-ins, each after signing out and reloading. */
async function chromiumRuns(backend) {
  const browser = await launchBrowser({ viewport: VIEWPORT });
  try {
    const { page } = browser;
    const credentials = { username: ADMIN_USERNAME, password: backend.adminPassword };
    await page.goto(`${backend.url}/`);
    const times = [];
    for (let run = 0; run <= RUNS; run += 1) {
      if (run > 0) {
        await page.evaluate(signOut);
        await page.reload();
      }
      const ms = await page.evaluate(timeSignIn, credentials);
      if (run > 0) times.push(ms);
    }
    if (SHOTS) await page.screenshot({ path: join(SHOTS, 'sign-in-chromium.png') });
    return times;
  } finally {
    await browser.close();
  }
}

/**
 * The shell's probe: on each page load, signs out (and reloads) when a session
 * is kept, else times one sign-in; the run count lives in the page's storage.
 */
function probeScript(backend, snapshot) {
  const settings = { username: ADMIN_USERNAME, password: backend.adminPassword, runs: RUNS, snapshot };
  return `
const post = (message) => window.webkit.messageHandlers.qimoProbe.postMessage(JSON.stringify(message));
const say = (text) => post({ print: String(text) });
const settings = ${JSON.stringify(settings)};
${timeSignIn.toString()}
${signOut.toString()}
window.addEventListener('load', async () => {
  try {
    if (localStorage.getItem('qimo_auth_token')) {
      signOut();
      location.reload();
      return;
    }
    const run = Number(localStorage.getItem('qimo_bench_run') || 0);
    const ms = await timeSignIn(settings);
    say('signin ' + run + ' ' + ms.toFixed(1));
    localStorage.setItem('qimo_bench_run', String(run + 1));
    if (run < settings.runs) {
      signOut();
      location.reload();
    } else if (settings.snapshot) {
      post({ snapshot: settings.snapshot });
    } else {
      say('done');
      await window.__QIMO_IPC__.invoke('process_exit', { code: 0 });
    }
  } catch (error) {
    say('probe-error ' + error.message);
  }
});
`;
}

/** The shell under its own virtual display, on a fresh profile, using the running service. */
async function shellRuns(backend) {
  const work = makeTempDir('qimo-bench-shell-');
  const snapshot = SHOTS ? join(SHOTS, 'sign-in-shell.png') : '';
  writeFileSync(join(work, 'probe.js'), probeScript(backend, snapshot));
  mkdirSync(join(work, 'cwd')); // no backend below the working directory: the running one is used
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', SHELL_BIN], {
    cwd: join(work, 'cwd'),
    detached: true, // its own process group: xvfb-run, the display and the shell end together
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      ...process.env,
      QIMO_SHELL_PROBE: join(work, 'probe.js'),
      QIMO_TEST_BACKEND_PORT: String(backend.port),
      WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      XDG_DATA_HOME: join(work, 'data'),
      XDG_CACHE_HOME: join(work, 'cache'),
    },
  });
  const endGroup = () => {
    try {
      process.kill(-child.pid, 'SIGTERM');
    } catch {
      // already gone
    }
  };
  process.on('exit', endGroup);
  const log = [];
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try {
    const times = await new Promise((resolve, reject) => {
      const found = [];
      const timer = setTimeout(() => reject(new Error(`the shell did not finish within ${STATE_DEADLINE_MS * 2} ms`)), STATE_DEADLINE_MS * 2);
      const finish = (error) => {
        clearTimeout(timer);
        if (error) reject(error);
        else resolve(found);
      };
      let pending = '';
      child.stdout.on('data', (chunk) => {
        pending += chunk;
        const lines = pending.split('\n');
        pending = lines.pop();
        for (const line of lines) {
          log.push(line);
          const timed = /^\[probe\] signin (\d+) ([\d.]+)$/.exec(line);
          if (timed && Number(timed[1]) > 0) found.push(Number(timed[2]));
          if (line.startsWith('[probe] probe-error')) finish(new Error(line));
          if (line === '[probe] done') finish();
          if (line.startsWith('[probe] snapshot ')) {
            if (line !== '[probe] snapshot saved') console.log(`  (the shell's snapshot failed)`);
            finish();
          }
        }
      });
      child.stderr.on('data', (chunk) => log.push(String(chunk).trimEnd()));
      child.once('exit', (code) => finish(new Error(`the shell ended early (${code})`)));
    });
    if (times.length !== RUNS) throw new Error(`expected ${RUNS} timed sign-ins in the shell, got ${times.length}`);
    return times;
  } catch (error) {
    error.message += `\n${log.join('\n')}`;
    throw error;
  } finally {
    if (child.exitCode === null && child.signalCode === null) endGroup();
    await exited;
    process.off('exit', endGroup);
  }
}

// The shell's page always talks to the local service on its fixed port, so the
// demo shop runs there, for both sides.
const SERVICE_PORT = 3000;
const portFree = () =>
  new Promise((resolve) => {
    const probe = createServer();
    probe.once('error', () => resolve(false));
    probe.listen(SERVICE_PORT, '127.0.0.1', () => probe.close(() => resolve(true)));
  });
// Another program may hold it for a while (a window test's service): wait for it.
for (let waited = 0; !(await portFree()); waited += 1) {
  if (waited === 0) console.log(`  (waiting for port ${SERVICE_PORT}, the client's local service port, to be free)`);
  if (waited >= 120) throw new Error(`port ${SERVICE_PORT} (the client's local service port) stays taken`);
  await new Promise((resolve) => setTimeout(resolve, 1000));
}
const backend = await Backend.start({ demoData: true, port: SERVICE_PORT });
try {
  const shell = await shellRuns(backend);
  const chromium = await chromiumRuns(backend);
  const s = median(shell);
  const c = median(chromium);
  const list = (xs) => xs.map((x) => x.toFixed(0)).join(' ');
  console.log(`sign-in to the dashboard with figures (demo shop, ${VIEWPORT.width}×${VIEWPORT.height}, medians of ${RUNS})`);
  console.log(`  shell window (WebKitGTK)     ${s.toFixed(0)} ms  [${list(shell)}]`);
  console.log(`  chromium (headless)          ${c.toFixed(0)} ms  [${list(chromium)}]`);
  console.log(`  shell / chromium             ${(s / c).toFixed(2)}×  (goal ≤ 1.5×)`);
  console.log(`bench-figure|signin-shell-ms|${s.toFixed(0)}`);
  console.log(`bench-figure|signin-chromium-ms|${c.toFixed(0)}`);
  console.log(`bench-figure|signin-shell-ratio|${(s / c).toFixed(3)}`);
} finally {
  await backend.dispose();
}

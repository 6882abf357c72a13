// End-to-end harness: a real reference backend on a free loopback port with a
// fresh data folder, Debian's chromium through playwright-core, and helpers to
// sign in and to stop or restart the service in the middle of a test.
//
// Settings (environment):
//   QIMO_BACKEND_BIN  the backend executable (default build/backend/qimo-backend)
//   QIMO_WEB_DIST     the built web client it serves (default src/web/dist)
//   QIMO_CHROMIUM     the browser (default /usr/bin/chromium)
//   QIMO_E2E_DATABASE "postgres": the backends keep their data in a PostgreSQL
//                     server started for the run (pgServer.mjs), not in SQLite
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { databaseFor } from './pgServer.mjs';
import { jsonRequest } from '../lib/http.mjs';

export const REPO_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const WEB_DIR = join(REPO_ROOT, 'src/web');
export const ADMIN_USERNAME = 'admin';

/**
 * How long a wait for a state may last before the test gives up: a guard
 * against a state that never comes, far beyond what a busy machine needs.
 * Tests wait for states (an element, an answer, an empty outbox), never for
 * a time, and never set a shorter deadline of their own.
 */
export const STATE_DEADLINE_MS = 120_000;

const webRequire = createRequire(join(WEB_DIR, 'package.json'));

export const CHROMIUM_FLAGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
  // Only loopback traffic: every other host name fails at once (the web fonts).
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
];

export function backendBinary() {
  return process.env.QIMO_BACKEND_BIN || join(REPO_ROOT, 'build/backend/qimo-backend');
}

export function webDist() {
  return process.env.QIMO_WEB_DIST || join(WEB_DIR, 'dist');
}

// Everything started here is ended when the process leaves, even on a failed assertion.
const liveChildren = new Set();
const tempDirs = new Set();
process.on('exit', () => {
  for (const child of liveChildren) child.kill('SIGKILL');
  for (const dir of tempDirs) rmSync(dir, { recursive: true, force: true });
});
// An interrupted run (Ctrl-C, a runner's time-out) cleans up the same way.
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, () => process.exit(signal === 'SIGINT' ? 130 : 143));
}

/** A fresh temporary folder, removed with removeTempDir or when the process exits. */
export function makeTempDir(prefix = 'qimo-e2e-') {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  tempDirs.add(dir);
  return dir;
}

export function removeTempDir(dir) {
  rmSync(dir, { recursive: true, force: true });
  tempDirs.delete(dir);
}

/** A loopback port that was free a moment ago. */
export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function waitForExit(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((resolveExit) => {
    const timer = setTimeout(() => resolveExit(false), ms);
    child.once('exit', () => {
      clearTimeout(timer);
      resolveExit(true);
    });
  });
}

/** The reference backend as a child process with its own data folder. */
export class Backend {
  #child = null;
  #log = [];

  constructor({ port, dataDir, adminPassword, demoData = false, env = {} }) {
    this.port = port;
    this.dataDir = dataDir;
    this.adminPassword = adminPassword;
    this.demoData = demoData;
    this.extraEnv = env;
    this.url = `http://127.0.0.1:${port}`;
  }

  /** Starts a backend on a free port with a fresh data folder and a random admin password. */
  static async start(options = {}) {
    const backend = new Backend({
      port: options.port ?? (await freePort()),
      dataDir: options.dataDir ?? makeTempDir('qimo-e2e-data-'),
      adminPassword: options.adminPassword ?? randomBytes(12).toString('base64url'),
      demoData: options.demoData ?? false,
      env: options.env ?? {},
    });
    await backend.launch();
    return backend;
  }

  get running() {
    return this.#child !== null;
  }

  /** What the service wrote to its standard output and error, for failure messages. */
  get log() {
    return this.#log.join('');
  }

  async launch() {
    if (this.#child) throw new Error('backend already running');
    const binary = backendBinary();
    if (!existsSync(binary)) throw new Error(`backend executable not found: ${binary} (build it or set QIMO_BACKEND_BIN)`);
    const database =
      process.env.QIMO_E2E_DATABASE === 'postgres'
        ? { QIMO_DATABASE_URL: await databaseFor(this.dataDir) }
        : {};
    const child = spawn(binary, [], {
      cwd: REPO_ROOT,
      stdio: ['ignore', 'pipe', 'pipe'],
      env: {
        ...process.env,
        HOST: '127.0.0.1',
        PORT: String(this.port),
        QIMO_DATA_DIR: this.dataDir,
        QIMO_WEB_DIST: webDist(),
        QIMO_ADMIN_PASSWORD: this.adminPassword,
        QIMO_DEMO_DATA: this.demoData ? '1' : '',
        ...database,
        ...this.extraEnv,
      },
    });
    this.#child = child;
    liveChildren.add(child);
    child.stdout.on('data', (chunk) => this.#log.push(String(chunk)));
    child.stderr.on('data', (chunk) => this.#log.push(String(chunk)));
    child.once('exit', () => {
      liveChildren.delete(child);
      if (this.#child === child) this.#child = null;
    });
    await this.#waitUntilAnswering(child);
  }

  async #waitUntilAnswering(child, timeoutMs = STATE_DEADLINE_MS) {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      if (child.exitCode !== null || child.signalCode !== null) {
        throw new Error(`backend exited during start-up (${child.exitCode ?? child.signalCode}):\n${this.log}`);
      }
      try {
        await fetch(`${this.url}/`, { signal: AbortSignal.timeout(1000) });
        return;
      } catch {
        await sleep(50);
      }
    }
    throw new Error(`backend did not answer within ${timeoutMs} ms:\n${this.log}`);
  }

  /** Asks the service to end (SIGTERM) and waits; kills it when it does not. */
  async stop(graceMs = 5000) {
    const child = this.#child;
    if (!child) return;
    child.kill('SIGTERM');
    if (!(await waitForExit(child, graceMs))) {
      child.kill('SIGKILL');
      await waitForExit(child, graceMs);
    }
  }

  /** Ends the service at once (SIGKILL), as a crash would. */
  async kill() {
    const child = this.#child;
    if (!child) return;
    child.kill('SIGKILL');
    await waitForExit(child, 5000);
  }

  /** Starts the service again on the same port with the same data folder. */
  async restart() {
    await this.stop();
    for (let attempt = 0; ; attempt += 1) {
      try {
        await this.launch();
        return;
      } catch (error) {
        // The port can take a moment to become free again.
        if (attempt >= 20) throw error;
        await sleep(100);
      }
    }
  }

  /** Stops the service and removes its data folder. */
  async dispose() {
    await this.stop();
    removeTempDir(this.dataDir);
  }

  /** A direct request from the test itself, e.g. to set up data: { status, body }. */
  request(path, options = {}) {
    return jsonRequest(`${this.url}${path}`, options);
  }

  /** Signs in over HTTP and returns the token (admin by default). */
  async login(username = ADMIN_USERNAME, password = this.adminPassword) {
    const { status, body } = await this.request('/api/v1/auth/login', { method: 'POST', body: { username, password } });
    if (status !== 200 || !body?.data?.token) throw new Error(`login failed: ${status} ${JSON.stringify(body)}`);
    return body.data.token;
  }

  /** Puts opening cash in a new shop's treasury, so the tests' cash payouts have money to come from. */
  async fundTreasury(token, amount = '10000.00') {
    const { body } = await this.request('/api/v1/treasury/manual-addition', {
      token,
      method: 'POST',
      body: { amount, paymentMethod: 'CASH', reason: 'رأس مال افتتاحي', idempotencyKey: `FUND-${Date.now()}` },
    });
    if (body?.success !== true) throw new Error(`funding the treasury failed: ${JSON.stringify(body)}`);
  }
}

/** Debian's chromium with a fresh profile: { context, page, close() }. */
export async function launchBrowser({ viewport = { width: 1366, height: 850 } } = {}) {
  const { chromium } = webRequire('playwright-core');
  const profile = makeTempDir('qimo-e2e-profile-');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.QIMO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport,
    locale: 'ar-EG',
  });
  context.setDefaultTimeout(STATE_DEADLINE_MS);
  context.setDefaultNavigationTimeout(STATE_DEADLINE_MS);
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    async close() {
      await context.close().catch(() => {});
      removeTempDir(profile);
    },
  };
}

/** Signs in through the login screen and waits until the session is stored and the screen gone. */
export async function signIn(page, username, password) {
  const usernameField = page.getByPlaceholder('أدخل اسم المستخدم');
  await usernameField.fill(username);
  await page.getByPlaceholder('أدخل كلمة المرور').fill(password);
  await page.getByRole('button', { name: 'تسجيل الدخول' }).click();
  await page.waitForFunction(() => localStorage.getItem('qimo_auth_token') !== null);
  await usernameField.waitFor({ state: 'detached' });
}

/** Opens a section from the main navigation by the start of its label. */
export async function openSection(page, label) {
  await page.getByRole('navigation', { name: 'القائمة الرئيسية' }).getByRole('button', { name: new RegExp(`^${label}`) }).click();
}

/**
 * The suite's screenshot taker: shoot(page, name) keeps "<suite>-<name>.png"
 * in the folder QIMO_E2E_SHOTS names, and does nothing when it is not set.
 */
export function screenshots(suite, { fullPage = false } = {}) {
  const folder = process.env.QIMO_E2E_SHOTS;
  if (folder) mkdirSync(folder, { recursive: true });
  return async (page, name) => {
    if (folder) await page.screenshot({ path: join(folder, `${suite}-${name}.png`), fullPage });
  };
}

/**
 * A suite's usual start: a fresh backend, a browser on its page signed in as the
 * administrator, and the administrator's token for direct requests.
 */
export async function startSignedIn({ demoData = false, viewport = { width: 1440, height: 900 } } = {}) {
  const backend = await Backend.start({ demoData });
  const browser = await launchBrowser({ viewport });
  const token = await backend.login();
  await browser.page.goto(`${backend.url}/`);
  await signIn(browser.page, ADMIN_USERNAME, backend.adminPassword);
  return { backend, browser, token };
}

let probeBundle = null;

/**
 * The client core modules as one script for tests that drive them directly
 * (no screen offers that yet): it defines window.qimoProbe with apiClient,
 * syncEngine, localStore, apiUrl and directRequest. Built once per process.
 */
export async function probeScript() {
  if (probeBundle) return probeBundle;
  const outDir = makeTempDir('qimo-e2e-probe-');
  const vite = await import(pathToFileURL(webRequire.resolve('vite')).href);
  await vite.build({
    configFile: false,
    root: WEB_DIR,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      target: 'es2022',
      lib: { entry: join(REPO_ROOT, 'tests/e2e/probe/probe.ts'), formats: ['iife'], name: 'qimoProbeBundle', fileName: () => 'probe.js' },
    },
  });
  probeBundle = readFileSync(join(outDir, 'probe.js'), 'utf8');
  removeTempDir(outDir);
  return probeBundle;
}

export const PROBE_PATH = '/__e2e_probe__';

/**
 * Opens a blank page on the backend's origin that carries only the probe: it
 * shares the client's storage (IndexedDB, localStorage) but runs no screens.
 */
export async function openProbe(page, backend) {
  const script = await probeScript();
  const url = `${backend.url}${PROBE_PATH}`;
  await page.route(url, (route) =>
    route.fulfill({ contentType: 'text/html', body: `<!doctype html><html><body><script>${script}</script></body></html>` }),
  );
  await page.goto(url);
  await page.unroute(url);
  await page.waitForFunction(() => typeof window.qimoProbe === 'object');
}

/**
 * Drives sync passes until the outbox is empty, instead of waiting for the
 * engine's 15-second timer: each round sends the page the connection signal,
 * on which the engine starts a pass at once (a round that meets a pass still
 * running is dropped by the engine, so the next round tries again).
 */
export async function syncUntilDelivered(page, what) {
  const deadline = Date.now() + STATE_DEADLINE_MS;
  for (let round = 0; (await readOutbox(page)).length > 0; round += 1) {
    assert.ok(Date.now() < deadline, `${what}: still in the outbox after ${round} sync passes`);
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await page.waitForTimeout(250);
  }
}

/** Starts one sync pass now, as the connection signal coming back does. */
export function startSyncPass(page) {
  return page.evaluate(() => window.dispatchEvent(new Event('online')));
}

/** The outbox as the client stored it in its local database. */
export function readOutbox(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const opening = indexedDB.open('qimo_erp_client_db');
        opening.onerror = () => reject(opening.error);
        opening.onsuccess = () => {
          const db = opening.result;
          const all = db.transaction('mutation_outbox').objectStore('mutation_outbox').getAll();
          all.onsuccess = () => {
            db.close();
            resolve(all.result);
          };
          all.onerror = () => reject(all.error);
        };
      }),
  );
}

/**
 * The kind of an order line whose kind is still to be chosen (the form takes none by
 * default): the given label, else a per-piece kind (the built-in banner, or the
 * demo shop's photo mug), else the first one offered.
 */
export async function chooseKind(box, label) {
  const kind = box.getByLabel('نوع الخدمة / المنتج');
  if (label) return kind.selectOption({ label });
  if (await kind.inputValue()) return undefined;
  const values = await kind.locator('option').evaluateAll((options) => options.map((option) => option.value).filter(Boolean));
  const value = ['BANNER', 'MUG-PHOTO'].find((preferred) => values.includes(preferred)) ?? values[0];
  return kind.selectOption(value);
}

/** Picks a registered customer in the order form by searching its name (or phone). */
export async function chooseCustomer(form, typed, name = typed) {
  await form.getByLabel('اختيار عميل مسجل').fill(typed);
  await form.getByRole('option', { name: new RegExp(name) }).first().click();
  await form.getByTestId('chosen-customer').waitFor();
}

/**
 * The order entry form starts with an empty line (its sample values are only
 * placeholders): fills one line's kind (when none is chosen), description and
 * unit price (the first line by default).
 */
export async function fillOrderLine(form, { description = 'بانر اعلاني 3×2 متر', unitPrice = '150.00', line = 0, kind } = {}) {
  const box = form.locator('fieldset').nth(line);
  await chooseKind(box, kind);
  await box.getByLabel('الوصف التفصيلي').fill(description);
  await box.getByLabel('سعر الوحدة (جم)').fill(unitPrice);
}

/** Completes every step of an order line's production job over HTTP: the order becomes ready to hand over. */
export async function finishJob(backend, token, itemId) {
  const call = async (path, method = 'GET', body) => {
    const answer = await backend.request(path, { token, method, body });
    assert.ok(answer.body?.success, `${method} ${path}: ${JSON.stringify(answer.body)}`);
    return answer.body.data;
  };
  const job = await call(`/api/v1/production/jobs/${itemId}`);
  for (const step of job.steps) {
    await call('/api/v1/production/steps/transition', 'PATCH', {
      productionJobId: job.id,
      stepDefinitionId: step.step_definition_id,
      newStatus: 'COMPLETED',
      notes: '',
    });
  }
}

/** Prints the page to `file` as the browser would (the page's own @page size) and reads the PDF back as text. */
export async function printedText(page, file) {
  writeFileSync(file, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
  return execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
}

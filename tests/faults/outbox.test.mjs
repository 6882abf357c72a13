// Queued orders under faults: the real web client in chromium, in front of the
// reference backend through a proxy that can hang or spoil answers. Each trial
// queues orders, starts a sync pass, breaks something in the middle of it
// (the service killed and restarted, the service hanging, the page reloaded or
// closed, two pages pushing at once, a push answered with 500 or with a body
// that is not JSON, the order form's own request lost after the service took
// it), lets everything recover and checks that every order exists exactly once.
//
// Settings: QIMO_FAULTS_SEED (the trials' random choices), QIMO_FAULTS_ROUNDS
// (rounds of the five outbox faults, 4 by default), QIMO_FAULTS_FIGURES (a file
// that receives the closing figures line).
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';
import { after, before, describe, test } from 'node:test';
import { ADMIN_USERNAME, Backend, WEB_DIR, fillOrderLine, launchBrowser, makeTempDir, readOutbox, signIn } from '../e2e/harness.mjs';
import { FaultProxy } from './faultProxy.mjs';

const SEED = Number(process.env.QIMO_FAULTS_SEED ?? 20261215) >>> 0;
const ROUNDS = Number(process.env.QIMO_FAULTS_ROUNDS ?? 4);
// The private client gives up on a request after this long, so a hung service costs seconds, not minutes.
const REQUEST_TIMEOUT_MS = 1500;
const DRAIN_LIMIT_MS = 60_000;
const TRIAL_LIMIT_MS = 180_000;
const QUEUED_TEXT = 'لا يوجد اتصال بالشبكة — تم حفظ الطلب محلياً للمزامنة لاحقاً';

/** mulberry32: small, seeded, good enough to choose fault timings. */
function prng(seed) {
  let state = seed;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = prng(SEED);
const between = (low, high) => Math.floor(low + random() * (high - low + 1));
const pick = (list) => list[Math.floor(random() * list.length)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The client built with a short request time-out, into a folder of its own. */
async function buildPrivateClient() {
  const outDir = makeTempDir('qimo-faults-web-');
  process.env.VITE_QIMO_REQUEST_TIMEOUT_MS = String(REQUEST_TIMEOUT_MS);
  const webRequire = createRequire(join(WEB_DIR, 'package.json'));
  const vite = await import(pathToFileURL(webRequire.resolve('vite')).href);
  await vite.build({ configFile: join(WEB_DIR, 'vite.config.ts'), root: WEB_DIR, logLevel: 'warn', build: { outDir, emptyOutDir: true } });
  return outDir;
}

// --- the page side: the client's own outbox in its local database ---

async function outboxCount(page) {
  return (await readOutbox(page)).length;
}

/** Stores operations in the outbox exactly as the order form's enqueue does. */
function storeOperations(page, operations) {
  return page.evaluate(
    (records) =>
      new Promise((resolve, reject) => {
        const opening = indexedDB.open('qimo_erp_client_db');
        opening.onerror = () => reject(opening.error);
        opening.onsuccess = () => {
          const db = opening.result;
          const tx = db.transaction('mutation_outbox', 'readwrite');
          for (const record of records) tx.objectStore('mutation_outbox').put(record);
          tx.oncomplete = () => {
            db.close();
            resolve();
          };
          tx.onerror = () => reject(tx.error);
        };
      }),
    operations,
  );
}

/** Starts a pass the way the client does when the network comes back. */
function startPass(page) {
  return page.evaluate(() => window.dispatchEvent(new Event('online'))).catch(() => {});
}

async function waitFor(condition, what, limitMs = 30_000) {
  const deadline = Date.now() + limitMs;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (seed ${SEED})`);
    await sleep(50);
  }
}

describe(`queued orders under faults (seed ${SEED})`, () => {
  let backend;
  let proxy;
  let browser;
  let page;
  let token;
  let keyClock = Date.now();
  const figures = { trials: 0, queued: 0, delivered_once: 0, lost: 0, duplicated: 0 };
  const trialOrders = []; // every customer name that marks one queued order

  async function openClient(target) {
    await target.goto(`${proxy.url}/`);
    await target.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
  }

  /** Puts `count` orders for fresh customers in the outbox; answers their customer names. */
  async function queueOrders(trial, count) {
    const operations = [];
    for (let n = 1; n <= count; n += 1) {
      const name = `عميل تجربة ${trial}-${n}`;
      keyClock += 1; // distinct keys even when two are queued within one millisecond
      operations.push({
        operationId: `018f3a5b-${Math.floor(random() * 36 ** 9).toString(36)}-0000`,
        entityType: 'orders',
        entityId: null,
        action: 'INSERT',
        idempotencyKey: `IDEM-ORD-${keyClock}`,
        payload: {
          customerId: '',
          customer: { name, phone: `0100${String(trial * 10 + n).padStart(7, '0')}` },
          paymentMethod: 'CASH',
          items: [{ productType: 'BANNER', itemDescription: 'بانر تجربة', widthCm: 100, heightCm: 50, unitPrice: '25.50', quantity: '2.000' }],
        },
        clientTimestamp: new Date().toISOString(),
      });
      trialOrders.push(name);
    }
    await storeOperations(page, operations);
    figures.queued += count;
    return operations.map((operation) => operation.payload.customer.name);
  }

  /** Lets the service answer again and starts passes until the outbox is empty. */
  async function drain(pages = [page], { keepRule = false } = {}) {
    if (!keepRule) proxy.release();
    if (!backend.running) await backend.restart();
    await waitFor(
      async () => {
        await Promise.all(pages.map(startPass));
        await sleep(200);
        return (await outboxCount(pages[0]).catch(() => -1)) === 0;
      },
      'the outbox to empty',
      DRAIN_LIMIT_MS,
    );
  }

  async function orderCounts(names) {
    const { body } = await backend.request('/api/v1/orders', { token });
    return names.map((name) => body.data.items.filter((order) => order.customer_name === name).length);
  }

  async function assertDeliveredOnce(names) {
    const counts = await orderCounts(names);
    assert.deepEqual(
      names.map((name, i) => [name, counts[i]]),
      names.map((name) => [name, 1]),
      `every queued order exists exactly once (seed ${SEED})`,
    );
  }

  const pushes = (path) => path.endsWith('/api/v1/sync/push');

  before(async () => {
    process.env.QIMO_WEB_DIST = await buildPrivateClient();
    backend = await Backend.start();
    proxy = await FaultProxy.start(backend.port);
    browser = await launchBrowser();
    page = browser.page;
    token = await backend.login();
    await openClient(page);
    await signIn(page, ADMIN_USERNAME, backend.adminPassword);
  });

  after(async () => {
    // The figures cover every order queued, whatever became of the trials.
    if (backend?.running && trialOrders.length > 0) {
      for (const count of await orderCounts(trialOrders)) {
        if (count === 1) figures.delivered_once += 1;
        else if (count === 0) figures.lost += 1;
        else figures.duplicated += 1;
      }
    }
    const line = `faults: ${Object.entries(figures).map(([name, value]) => `${name}=${value}`).join(' ')}`;
    if (process.env.QIMO_FAULTS_FIGURES) writeFileSync(process.env.QIMO_FAULTS_FIGURES, `${line}\n`);
    else console.log(line);
    await browser?.close();
    await proxy?.close();
    await backend?.dispose();
  });

  const scenarios = {
    async 'the service is killed during a pass and restarted'(trial) {
      let killed = false;
      const delay = between(0, 40);
      proxy.onRequest = ({ path }) => {
        if (pushes(path) && !killed) {
          killed = true;
          setTimeout(() => void backend.kill(), delay);
        }
      };
      const names = await queueOrders(trial, between(2, 4));
      await waitFor(async () => {
        await startPass(page);
        await sleep(100);
        return killed && !backend.running;
      }, 'the service to be killed');
      await sleep(between(100, 800));
      await drain();
      await assertDeliveredOnce(names);
    },

    async 'the service hangs, then recovers'(trial) {
      const action = pick(['stall', 'forward-then-stall']);
      let held = 0;
      proxy.rule = ({ path }) => {
        if (!path.startsWith('/api/')) return 'forward';
        if (pushes(path)) held += 1;
        return pushes(path) ? action : 'stall';
      };
      const names = await queueOrders(trial, between(2, 4));
      await waitFor(async () => {
        await startPass(page);
        await sleep(100);
        return held > 0;
      }, 'a push to hang');
      await sleep(between(REQUEST_TIMEOUT_MS / 2, REQUEST_TIMEOUT_MS * 2));
      await drain();
      await assertDeliveredOnce(names);
    },

    async 'the page is reloaded or closed during a pass'(trial) {
      let seen = 0;
      proxy.rule = async ({ path }) => {
        if (!pushes(path)) return 'forward';
        seen += 1;
        await sleep(between(0, 300)); // the service takes its time; the page goes away meanwhile
        return 'forward';
      };
      const names = await queueOrders(trial, between(2, 4));
      await waitFor(async () => {
        await startPass(page);
        await sleep(50);
        return seen > 0;
      }, 'a push to start');
      await sleep(between(0, 250));
      if (random() < 0.5) {
        await page.reload();
      } else {
        const replacement = await browser.context.newPage();
        await page.close();
        page = replacement;
        await openClient(page);
      }
      await drain();
      await assertDeliveredOnce(names);
    },

    async 'two pages push the same outbox at once'(trial) {
      const second = await browser.context.newPage();
      try {
        await openClient(second);
        // The first push waits for the second, so that both are in flight together.
        let seen = 0;
        let bothArrived;
        const together = new Promise((resolve) => (bothArrived = resolve));
        proxy.rule = async ({ path }) => {
          if (!pushes(path)) return 'forward';
          seen += 1;
          if (seen === 2) bothArrived();
          await Promise.race([together, sleep(5000)]);
          await sleep(between(0, 100));
          return 'forward';
        };
        const names = await queueOrders(trial, between(2, 4));
        await waitFor(async () => {
          await Promise.all([startPass(page), startPass(second)]);
          await sleep(100);
          return seen >= 2;
        }, 'two pushes');
        await drain([page, second]);
        await assertDeliveredOnce(names);
      } finally {
        await second.close();
      }
    },

    async 'a push is answered with 500 or with a body that is not JSON'(trial) {
      let spoiled = between(1, 3);
      const actions = [];
      proxy.rule = ({ path }) => {
        if (!pushes(path) || spoiled === 0) return 'forward';
        spoiled -= 1;
        const action = pick(['fail-500', 'forward-then-500', 'not-json', 'forward-then-not-json']);
        actions.push(action);
        return action;
      };
      const names = await queueOrders(trial, between(2, 4));
      await drain([page], { keepRule: true });
      assert.ok(actions.length > 0, 'a push was spoiled');
      await assertDeliveredOnce(names);
    },
  };

  // The order form's own request: the service takes the order, the answer never arrives.
  async function formTrial(trial, fault) {
    await page.getByRole('navigation', { name: 'القائمة الرئيسية' }).getByRole('button', { name: /^الطلبات والمبيعات/ }).click();
    const name = `عميل نموذج ${trial}`;
    trialOrders.push(name);
    let taken = false;
    proxy.rule = ({ method, path }) => {
      if (method !== 'POST' || path !== '/api/v1/orders' || taken) return 'forward';
      taken = true;
      if (fault === 'forward-then-kill') {
        setTimeout(() => void backend.kill(), 0);
        return 'forward-then-stall';
      }
      return fault;
    };
    await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
    const form = page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });
    await form.getByPlaceholder('اسم العميل الجديد بالكامل *').fill(name);
    await form.getByPlaceholder('رقم الهاتف *').fill(`0122${String(trial).padStart(7, '0')}`);
    await fillOrderLine(form);
    await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
    await form.getByText(QUEUED_TEXT).waitFor();
    figures.queued += 1;
    await form.waitFor({ state: 'detached' });
    await drain();
    await assertDeliveredOnce([name]);
  }

  let trial = 0;
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const [title, run] of Object.entries(scenarios)) {
      trial += 1;
      const number = trial;
      test(`trial ${number}: ${title}`, { timeout: TRIAL_LIMIT_MS }, async () => {
        figures.trials += 1;
        try {
          await run(number);
        } finally {
          proxy.release();
          if (!backend.running) await backend.restart();
        }
      });
    }
  }
  for (const fault of ['forward-then-stall', 'forward-then-not-json', 'forward-then-kill']) {
    trial += 1;
    const number = trial;
    test(`trial ${number}: the order form's request is lost after the service took it (${fault})`, { timeout: TRIAL_LIMIT_MS }, async () => {
      figures.trials += 1;
      try {
        await formTrial(number, fault);
      } finally {
        proxy.release();
        if (!backend.running) await backend.restart();
      }
    });
  }
});

// Client core figures, in Debian's chromium against the reference backend:
//  - apiClient.get answered by the service (it stores the answer in the cache)
//    against a bare fetch of the same URL (median of 50);
//  - getOutboxQueue with 1,000 queued operations;
//  - one sync pass pushing those 1,000 operations;
//  - apiClient.get served from the cache once the service is stopped, against
//    the same bare fetch (median of 50).
// Usage: node bench/client-core.mjs   (QIMO_BACKEND_BIN as for the end-to-end tests)
import { Backend, launchBrowser, openProbe } from '../tests/e2e/harness.mjs';

const ROUNDS = 50;
const OUTBOX_SIZE = 1000;

const backend = await Backend.start({ demoData: true });
const browser = await launchBrowser();
try {
  const { page } = browser;
  const token = await backend.login();
  const customer = await backend.request('/api/v1/customers', { token, method: 'POST', body: { name: 'عميل القياس', phone: '01000000009' } });
  await openProbe(page, backend);
  await page.evaluate((t) => localStorage.setItem('qimo_auth_token', t), token);

  const read = await page.evaluate(async (rounds) => {
    const { apiClient, apiUrl } = window.qimoProbe;
    const path = '/api/v1/orders';
    const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const headers = { 'Content-Type': 'application/json', Authorization: `Bearer ${localStorage.getItem('qimo_auth_token')}` };
    const bare = async () => (await (await fetch(apiUrl(path), { headers })).json()).data;
    const cached = () => apiClient.get(path);
    // Warm both paths (connection, database, code) before measuring.
    for (let i = 0; i < 5; i += 1) {
      await bare();
      await cached();
    }
    const bareTimes = [];
    const cachedTimes = [];
    for (let i = 0; i < rounds; i += 1) {
      let t = performance.now();
      await bare();
      bareTimes.push(performance.now() - t);
      t = performance.now();
      await cached();
      cachedTimes.push(performance.now() - t);
    }
    return { bare: median(bareTimes), cached: median(cachedTimes), bytes: JSON.stringify(await bare()).length };
  }, ROUNDS);

  const outbox = await page.evaluate(
    async ({ size, customerId }) => {
      const { localStore, syncEngine } = window.qimoProbe;
      syncEngine.stop();
      const payload = {
        customerId,
        paymentMethod: 'CASH',
        items: [{ productType: 'BANNER', itemDescription: 'بانر', widthCm: 300, heightCm: 200, unitPrice: '150.00', quantity: '1.000' }],
      };
      const stamp = new Date().toISOString();
      await Promise.all(
        Array.from({ length: size }, (_, i) =>
          localStore.saveOutboxOperation({
            operationId: `018f3a5b-${String(i).padStart(9, '0')}-0000`,
            entityType: 'orders',
            entityId: null,
            action: 'INSERT',
            idempotencyKey: `IDEM-ORD-BENCH-${i}`,
            payload,
            clientTimestamp: stamp,
          }),
        ),
      );
      const reads = [];
      for (let i = 0; i < 10; i += 1) {
        const t = performance.now();
        const queue = await localStore.getOutboxQueue();
        reads.push(performance.now() - t);
        if (queue.length !== size) throw new Error(`outbox holds ${queue.length}`);
      }
      reads.sort((a, b) => a - b);
      const t = performance.now();
      await syncEngine.triggerSync();
      const pass = performance.now() - t;
      const left = (await localStore.getOutboxQueue()).length;
      return { read: reads[5], pass, left, status: syncEngine.getStatus() };
    },
    { size: OUTBOX_SIZE, customerId: customer.body.data.id },
  );

  // The service goes away: every read now fails to connect and is answered from the cache.
  await backend.stop();
  const fromCache = await page.evaluate(async (rounds) => {
    const { apiClient } = window.qimoProbe;
    const path = '/api/v1/orders';
    const times = [];
    for (let i = 0; i < rounds + 5; i += 1) {
      const t = performance.now();
      const answer = await apiClient.get(path);
      if (i >= 5) times.push(performance.now() - t);
      if (answer?._isOfflineCache !== true) throw new Error('the read was not served from the cache');
    }
    return times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
  }, ROUNDS);

  const live = read.cached / read.bare;
  const cached = fromCache / read.bare;
  console.log(`client-core: GET /api/v1/orders (${read.bytes} bytes of data), median of ${ROUNDS}`);
  console.log(`  bare fetch                          ${read.bare.toFixed(2)} ms`);
  console.log(`  apiClient.get, answered and stored  ${read.cached.toFixed(2)} ms  (${live.toFixed(2)}x, goal < 1.30x)`);
  console.log(`  apiClient.get, served from the cache ${fromCache.toFixed(2)} ms  (${cached.toFixed(2)}x, goal < 1.30x)`);
  console.log(`bench-figure|live-read-ratio|${live.toFixed(3)}`);
  console.log(`bench-figure|cached-read-ratio|${cached.toFixed(3)}`);
  console.log(`client-core: outbox of ${OUTBOX_SIZE} operations`);
  console.log(`  getOutboxQueue    ${outbox.read.toFixed(2)} ms (median of 10)`);
  console.log(`  one pass (push + pull) ${outbox.pass.toFixed(0)} ms, ${outbox.left} left queued, status ${outbox.status}`);
} finally {
  await browser.close();
  await backend.dispose();
}

// The orders screen's search at the counter: 1,000 orders on screen in
// Debian's chromium against the reference backend, a phone number typed in
// and taken out again key by key. Each keystroke is timed from the input event
// until the list is redrawn and laid out (median, p95; goal: under one frame).
// Usage: node bench/order-search.mjs   (QIMO_BACKEND_BIN, QIMO_WEB_DIST as for the end-to-end tests)
import { ADMIN_USERNAME, Backend, launchBrowser, openSection, signIn } from '../tests/e2e/harness.mjs';

const ORDERS = 1000;
const ROUNDS = 5;
const TYPED = '01020000157';

const backend = await Backend.start();
const browser = await launchBrowser({ viewport: { width: 1440, height: 900 } });
try {
  const token = await backend.login();
  const post = async (path, body) => (await backend.request(path, { token, method: 'POST', body })).body.data;
  for (let start = 0; start < ORDERS; start += 50) {
    await Promise.all(
      Array.from({ length: Math.min(50, ORDERS - start) }, async (_, offset) => {
        const i = start + offset;
        const customer = await post('/api/v1/customers', { name: `عميل القياس ${i}`, phone: `0102${String(i).padStart(7, '0')}` });
        await post('/api/v1/orders', {
          customerId: customer.id,
          paymentMethod: i % 2 ? 'CASH' : 'DEFERRED',
          items: [{ productType: 'MUG', itemDescription: `بند ${i}`, widthCm: null, heightCm: null, unitPrice: '10', quantity: '1' }],
        });
      }),
    );
  }

  const { page } = browser;
  await page.goto(`${backend.url}/`);
  await signIn(page, ADMIN_USERNAME, backend.adminPassword);
  await openSection(page, 'الطلبات');
  await page.waitForFunction((n) => document.querySelector('[data-testid="orders-count"]')?.textContent === `عرض ${n} من ${n} طلب`, ORDERS, { timeout: 60_000 });

  const times = await page.evaluate(
    async ({ typed, rounds }) => {
      const input = document.querySelector('input[type="search"]');
      const count = document.querySelector('[data-testid="orders-count"]');
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
      const samples = [];
      const key = async (value) => {
        const before = count.textContent;
        const start = performance.now();
        setValue.call(input, value);
        input.dispatchEvent(new Event('input', { bubbles: true }));
        // React commits a typed change before the event returns; wait for it should it ever not.
        while (input.value !== value) await Promise.resolve();
        void document.body.offsetHeight; // the redrawn list laid out
        samples.push({ ms: performance.now() - start, changed: count.textContent !== before });
        await settle();
      };
      for (let round = 0; round < rounds; round += 1) {
        for (let n = 1; n <= typed.length; n += 1) await key(typed.slice(0, n));
        for (let n = typed.length - 1; n >= 0; n -= 1) await key(typed.slice(0, n));
      }
      return samples;
    },
    { typed: TYPED, rounds: ROUNDS },
  );
  const sorted = times.map((sample) => sample.ms).sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const p95 = sorted[Math.floor(sorted.length * 0.95)];
  console.log(`orders on screen: ${ORDERS}; keystrokes timed: ${sorted.length} (${times.filter((s) => s.changed).length} changed the count)`);
  console.log(`keystroke to laid-out list: median ${median.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms, max ${sorted.at(-1).toFixed(2)} ms`);
  // The keystrokes that changed which orders show: the list itself redrawn.
  const changed = times.filter((sample) => sample.changed).map((sample) => sample.ms).sort((a, b) => a - b);
  const changedMedian = changed[Math.floor(changed.length / 2)] ?? 0;
  console.log(`keystrokes that changed the shown orders: median ${changedMedian.toFixed(2)} ms`);
  console.log(`bench-figure|orders-filter-keystroke-ms|${median.toFixed(3)}`);
  console.log(`bench-figure|orders-filter-changed-ms|${changedMedian.toFixed(3)}`);
  console.log(`bench-figure|orders-filter-keystroke-p95-ms|${p95.toFixed(3)}`);
} finally {
  await browser.close();
  await backend.dispose();
}

#!/usr/bin/env node
// Production board figures, in Debian's chromium against the reference backend
// holding 200 live orders of 2 lines each (400 jobs):
//  - board: from the click on the workshop section to all cards on screen;
//  - requests: the same walk (list, each order's detail, each line's job) made
//    back to back with fetch from the same page, nothing rendered;
//  - the ratio of the two (goal: at most 1.25);
//  - the longest stall of the page's main thread while the board walks, and
//    the one task that draws the cards at the end (a 10 ms timer's delays).
// Medians of 5 runs after one warm-up (QIMO_BENCH_RUNS to change).
//
// Settings: QIMO_WEB_DIST (a built client; built into a temporary folder when
// unset), QIMO_BACKEND_BIN and QIMO_CHROMIUM as for the end-to-end tests.
import { execFileSync } from 'node:child_process';
import { ADMIN_USERNAME, Backend, WEB_DIR, launchBrowser, makeTempDir, signIn } from '../tests/e2e/harness.mjs';

const ORDERS = 200;
const LINES = 2;
const RUNS = Number(process.env.QIMO_BENCH_RUNS) || 5;

function distFolder() {
  if (process.env.QIMO_WEB_DIST) return process.env.QIMO_WEB_DIST;
  const outDir = makeTempDir('qimo-bench-dist-');
  execFileSync('npx', ['vite', 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'warn'], { cwd: WEB_DIR, stdio: 'inherit' });
  process.env.QIMO_WEB_DIST = outDir;
  return outDir;
}

async function must(backend, path, options) {
  const answer = await backend.request(path, options);
  if (answer.status >= 300 || answer.body?.success !== true) throw new Error(`${path}: ${answer.status} ${JSON.stringify(answer.body)}`);
  return answer.body.data;
}

/** Two products on two workflows, one customer, and the orders. */
async function seed(backend, token) {
  const workflows = (await must(backend, '/api/v1/workflows', { token })).filter((w) => (w.steps ?? []).length > 0);
  if (workflows.length === 0) throw new Error('the backend offers no workflow with steps');
  const codes = [];
  for (const [i, workflow] of workflows.slice(0, 2).entries()) {
    const name = `منتج القياس ${i + 1}`;
    await must(backend, '/api/v1/products', { token, method: 'POST', body: { name, workflow_id: workflow.id, default_unit: 'قطعة' } });
    const stored = (await must(backend, '/api/v1/products', { token })).find((p) => p.name === name);
    codes.push(stored.code || stored.id);
  }
  const customer = await must(backend, '/api/v1/customers', { token, method: 'POST', body: { name: 'عميل قياس الورشة', phone: '01000000077' } });
  for (let n = 0; n < ORDERS; n += 1) {
    const items = Array.from({ length: LINES }, (_, line) => ({
      productType: codes[line % codes.length],
      itemDescription: `بند ${n + 1}-${line + 1}`,
      widthCm: null,
      heightCm: null,
      unitPrice: '10.00',
      quantity: '1',
    }));
    await must(backend, '/api/v1/orders', { token, method: 'POST', body: { customerId: customer.id, paymentMethod: 'CASH', items } });
  }
  const live = (await must(backend, '/api/v1/orders', { token })).items.filter((o) => o.status !== 'CANCELLED');
  return live.length;
}

/** Clicks the workshop section (after the dashboard) and times it until the cards are there. */
function timeBoard(page, expectedCards) {
  return page.evaluate(async (expected) => {
    const nav = document.querySelector('nav[aria-label="القائمة الرئيسية"]');
    const button = (label) => [...nav.querySelectorAll('button')].find((b) => b.textContent.trim().startsWith(label));
    button('الرئيسية').click();
    await new Promise((r) => setTimeout(r, 300));

    // A 10 ms timer measures how long the page's main thread is held: during
    // the walk (responsiveness) and in the one task that draws the cards.
    let worstStall = 0;
    let last = performance.now();
    const probe = setInterval(() => {
      const now = performance.now();
      worstStall = Math.max(worstStall, now - last - 10);
      last = now;
    }, 10);
    const shown = new Promise((resolve) => {
      const check = () => document.querySelectorAll('[data-testid="job-card"]').length >= expected;
      const observer = new MutationObserver(() => {
        if (check()) {
          observer.disconnect();
          const walkStall = worstStall;
          const beforeDraw = last;
          // Shown means drawn: wait for the frame that carries the cards.
          requestAnimationFrame(() =>
            setTimeout(() => {
              const end = performance.now();
              resolve({ end, walkStall, drawTask: end - beforeDraw });
            }, 0),
          );
        }
      });
      observer.observe(document.body, { childList: true, subtree: true });
    });
    const start = performance.now();
    button('ورشة الإنتاج').click();
    const { end, walkStall, drawTask } = await shown;
    clearInterval(probe);
    return { board: end - start, stall: Math.max(0, walkStall), draw: drawTask };
  }, expectedCards);
}

/** The same walk with bare fetches, back to back. */
function timeRequests(page) {
  return page.evaluate(async () => {
    const token = localStorage.getItem('qimo_auth_token');
    const headers = { Authorization: `Bearer ${token}` };
    let sum = 0;
    let count = 0;
    const get = async (path) => {
      const t = performance.now();
      const body = await (await fetch(path, { headers })).json();
      sum += performance.now() - t;
      count += 1;
      return body;
    };
    // The same 10 ms timer as while the board walks, so both run alike.
    const probe = setInterval(() => {}, 10);
    const start = performance.now();
    const list = await get('/api/v1/orders');
    for (const order of list.data.items) {
      if (order.status === 'CANCELLED') continue;
      const detail = await get(`/api/v1/orders/${encodeURIComponent(order.id)}`);
      for (const item of detail.data.items) await get(`/api/v1/production/jobs/${encodeURIComponent(item.id)}`);
    }
    const wall = performance.now() - start;
    clearInterval(probe);
    return { wall, sum, count };
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

distFolder();
const backend = await Backend.start();
const browser = await launchBrowser();
try {
  const token = await backend.login();
  const liveOrders = await seed(backend, token);
  const expectedCards = liveOrders * LINES;
  const { page } = browser;
  await page.goto(`${backend.url}/`);
  await signIn(page, ADMIN_USERNAME, backend.adminPassword);

  await timeBoard(page, expectedCards); // warm-up: screen chunk, connections, service caches
  await timeRequests(page);
  const boards = [];
  const stalls = [];
  const draws = [];
  const walls = [];
  const sums = [];
  let requests = 0;
  for (let run = 0; run < RUNS; run += 1) {
    const b = await timeBoard(page, expectedCards);
    boards.push(b.board);
    stalls.push(b.stall);
    draws.push(b.draw);
    const r = await timeRequests(page);
    walls.push(r.wall);
    sums.push(r.sum);
    requests = r.count;
  }
  const board = median(boards);
  const sum = median(sums);
  console.log(`production board: ${liveOrders} live orders × ${LINES} lines, ${expectedCards} cards, ${requests} requests per walk`);
  console.log(`  board shown          ${board.toFixed(0)} ms (median of ${RUNS}; runs ${boards.map((x) => x.toFixed(0)).join(', ')})`);
  console.log(`  requests back to back ${sum.toFixed(0)} ms summed, ${median(walls).toFixed(0)} ms wall (median of ${RUNS})`);
  console.log(`  ratio                ${(board / sum).toFixed(2)}× (goal ≤ 1.25×)`);
  console.log(`bench-figure|production-board-ratio|${(board / sum).toFixed(3)}`);
  console.log(`  longest main-thread stall during the walk ${median(stalls).toFixed(0)} ms (median), ${Math.max(...stalls).toFixed(0)} ms (worst run)`);
  console.log(`  drawing the cards (one task)           ${median(draws).toFixed(0)} ms (median), ${Math.max(...draws).toFixed(0)} ms (worst run)`);
} finally {
  await browser.close();
  await backend.dispose();
}

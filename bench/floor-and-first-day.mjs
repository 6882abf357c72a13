#!/usr/bin/env node
// The workshop floor and the first day, side by side in one run, in Debian's
// chromium at 1366×768 against the reference backend's demo shop:
//  - the production board's visit, first (nothing kept on the device) and
//    repeat (the kept board shown, then revalidated), against the orders
//    screen's visit: click on the section to its first row or card drawn
//    (goals: repeat ≤ orders, first ≤ 2× orders);
//  - the login page ready (form drawn, fonts loaded) with the network cut
//    (every host but the service unreachable, fresh profile), against the same
//    page with everything already cached.
// Medians of 5 runs after one warm-up (QIMO_BENCH_RUNS to change).
// Settings as bench/production-board.mjs.
import { execFileSync } from 'node:child_process';
import { ADMIN_USERNAME, Backend, WEB_DIR, launchBrowser, makeTempDir, signIn } from '../tests/e2e/harness.mjs';

const RUNS = Number(process.env.QIMO_BENCH_RUNS) || 5;
const VIEWPORT = { width: 1366, height: 768 };

if (!process.env.QIMO_WEB_DIST) {
  const outDir = makeTempDir('qimo-bench-dist-');
  execFileSync('npx', ['vite', 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'warn'], { cwd: WEB_DIR, stdio: 'inherit' });
  process.env.QIMO_WEB_DIST = outDir;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** From the click on a section (after the dashboard) to the first element matching `selector` drawn. */
function timeSection(page, label, selector, forgetBoard) {
  return page.evaluate(
    async ({ label, selector, forgetBoard }) => {
      const nav = document.querySelector('nav[aria-label="القائمة الرئيسية"]');
      const button = (text) => [...nav.querySelectorAll('button')].find((b) => b.textContent.trim().startsWith(text));
      button('الرئيسية').click();
      await new Promise((r) => setTimeout(r, 300));
      if (forgetBoard) {
        // The first visit on this device: no board kept from before.
        await new Promise((resolve, reject) => {
          const open = indexedDB.open('qimo_erp_client_db');
          open.onerror = () => reject(open.error);
          open.onsuccess = () => {
            const tx = open.result.transaction('cached_queries', 'readwrite');
            tx.objectStore('cached_queries').delete('revalidated:production/jobs');
            tx.oncomplete = () => resolve();
            tx.onerror = () => reject(tx.error);
          };
        });
      }
      const shown = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (document.querySelector(selector)) {
            observer.disconnect();
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
          }
        });
        observer.observe(document.body, { childList: true, subtree: true });
      });
      const start = performance.now();
      button(label).click();
      return (await shown) - start;
    },
    { label, selector, forgetBoard },
  );
}

/** Navigation to the login form drawn with its fonts loaded. */
async function timeLogin(page, url) {
  const start = Date.now();
  await page.goto(url);
  await page.getByRole('button', { name: 'تسجيل الدخول' }).waitFor();
  await page.evaluate(() => document.fonts.ready);
  return Date.now() - start;
}

const backend = await Backend.start({ demoData: true });
try {
  // Login page: each run in a fresh profile (nothing cached, no network but the
  // service), then the same page again in that profile (everything cached).
  const cut = [];
  const cached = [];
  for (let run = 0; run <= RUNS; run += 1) {
    const browser = await launchBrowser({ viewport: VIEWPORT });
    try {
      const fresh = await timeLogin(browser.page, `${backend.url}/`);
      const again = await timeLogin(browser.page, `${backend.url}/`);
      if (run > 0) {
        cut.push(fresh);
        cached.push(again);
      }
    } finally {
      await browser.close();
    }
  }

  const browser = await launchBrowser({ viewport: VIEWPORT });
  try {
    const { page } = browser;
    await page.goto(`${backend.url}/`);
    await signIn(page, ADMIN_USERNAME, backend.adminPassword);
    const card = '[data-testid="job-card"]';
    const row = 'table tbody tr';
    // Warm-up: screen chunks, connections, the service's answers.
    await timeSection(page, 'الطلبات والمبيعات', row, false);
    await timeSection(page, 'ورشة الإنتاج', card, true);
    const first = [];
    const repeat = [];
    const orders = [];
    for (let run = 0; run < RUNS; run += 1) {
      orders.push(await timeSection(page, 'الطلبات والمبيعات', row, false));
      first.push(await timeSection(page, 'ورشة الإنتاج', card, true));
      repeat.push(await timeSection(page, 'ورشة الإنتاج', card, false));
    }
    const o = median(orders);
    const f = median(first);
    const r = median(repeat);
    console.log(`floor and first day (demo shop, ${VIEWPORT.width}×${VIEWPORT.height}, medians of ${RUNS})`);
    console.log(`  orders screen visit          ${o.toFixed(0)} ms`);
    console.log(`  board visit, first           ${f.toFixed(0)} ms  (${(f / o).toFixed(2)}× the orders screen; goal ≤ 2×)`);
    console.log(`  board visit, repeat          ${r.toFixed(0)} ms  (${(r / o).toFixed(2)}× the orders screen; goal ≤ 1×)`);
    console.log(`  login page, network cut      ${median(cut).toFixed(0)} ms`);
    console.log(`  login page, all cached       ${median(cached).toFixed(0)} ms  (network cut / cached ${(median(cut) / median(cached)).toFixed(2)}×)`);
    console.log(`bench-figure|board-first-ratio|${(f / o).toFixed(3)}`);
    console.log(`bench-figure|board-repeat-ratio|${(r / o).toFixed(3)}`);
    console.log(`bench-figure|login-cut-ms|${median(cut).toFixed(0)}`);
    console.log(`bench-figure|login-cached-ms|${median(cached).toFixed(0)}`);
  } finally {
    await browser.close();
  }
} finally {
  await backend.dispose();
}

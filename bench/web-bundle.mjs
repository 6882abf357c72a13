#!/usr/bin/env node
// Web client figures: the entry chunk and the largest chunk (raw, gzip,
// brotli), whether the charting library stays out of the entry, and the time
// from navigation to the dashboard's charts drawn with a warm cache (median of
// 5 in chromium against the reference backend).
//
// Settings: QIMO_WEB_DIST (a built client; built into a temporary folder when
// unset), QIMO_BACKEND_BIN and QIMO_CHROMIUM as for the end-to-end tests.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { ADMIN_USERNAME, Backend, WEB_DIR, backendBinary, launchBrowser, makeTempDir } from '../tests/e2e/harness.mjs';

const RUNS = 5;
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

function sizes(file) {
  const bytes = readFileSync(file);
  return {
    raw: bytes.length,
    gzip: gzipSync(bytes, { level: 9 }).length,
    brotli: brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length,
  };
}

function distFolder() {
  if (process.env.QIMO_WEB_DIST) return process.env.QIMO_WEB_DIST;
  const outDir = makeTempDir('qimo-bench-dist-');
  execFileSync('npx', ['vite', 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'warn'], { cwd: WEB_DIR, stdio: 'inherit' });
  process.env.QIMO_WEB_DIST = outDir;
  return outDir;
}

function bundleFigures(dist) {
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  const entryPath = /<script[^>]+type="module"[^>]+src="\/?([^"]+\.js)"/.exec(html)?.[1];
  if (!entryPath) throw new Error('no module script in index.html');
  const assets = join(dist, 'assets');
  const chunks = readdirSync(assets)
    .filter((name) => name.endsWith('.js'))
    .map((name) => ({ name, ...sizes(join(assets, name)) }))
    .sort((a, b) => b.raw - a.raw);
  const entryName = entryPath.split('/').pop();
  const entry = chunks.find((chunk) => chunk.name === entryName);
  const largest = chunks[0];
  const preloaded = [...html.matchAll(/rel="modulepreload"[^>]+href="\/?([^"]+)"/g)].map((m) => m[1].split('/').pop());
  const entryText = readFileSync(join(assets, entryName), 'utf8');
  const chartsEager = /recharts|CartesianGrid/.test(entryText) || preloaded.some((name) => /^charts-/.test(name));

  console.log('web bundle');
  for (const [label, chunk] of [
    ['entry chunk', entry],
    ['largest chunk', largest],
  ]) {
    console.log(`  ${label.padEnd(14)} ${chunk.name.padEnd(28)} raw ${kb(chunk.raw).padStart(9)}  gzip ${kb(chunk.gzip).padStart(8)}  brotli ${kb(chunk.brotli).padStart(8)}`);
  }
  console.log(`  entry gzip goal < 110 KB: ${entry.gzip < 110 * 1024 ? 'met' : 'MISSED'}`);
  console.log(`  charting library only in a lazy chunk: ${chartsEager ? 'NO' : 'yes'}`);
  console.log(`  chunks: ${chunks.length}, all scripts gzip ${kb(chunks.reduce((sum, c) => sum + c.gzip, 0))}`);
}

async function chartsTiming() {
  if (!existsSync(backendBinary())) {
    console.log(`dashboard charts timing: skipped (no backend at ${backendBinary()})`);
    return;
  }
  const backend = await Backend.start();
  const browser = await launchBrowser({ viewport: { width: 1440, height: 900 } });
  try {
    const { page } = browser;
    // Marks the moment both charts have an SVG surface in the document.
    await page.addInitScript(() => {
      const done = () => document.querySelectorAll('.recharts-surface').length >= 2;
      new MutationObserver((_, observer) => {
        if (done()) {
          window.__chartsDrawnAt = performance.now();
          observer.disconnect();
        }
      }).observe(document, { childList: true, subtree: true });
    });
    const token = await backend.login();
    const user = (await backend.request('/api/v1/auth/login', { method: 'POST', body: { username: ADMIN_USERNAME, password: backend.adminPassword } })).body.data.user;
    await page.goto(`${backend.url}/`);
    await page.evaluate(([t, u]) => {
      localStorage.setItem('qimo_auth_token', t);
      localStorage.setItem('qimo_auth_user', JSON.stringify(u));
    }, [token, user]);

    const times = [];
    // The first load warms the HTTP cache and the response cache; it is not counted.
    for (let run = 0; run <= RUNS; run += 1) {
      await page.reload();
      await page.waitForFunction(() => typeof window.__chartsDrawnAt === 'number', null, { timeout: 30_000 });
      if (run > 0) times.push(await page.evaluate(() => window.__chartsDrawnAt));
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    console.log(`dashboard charts drawn after navigation (warm cache, median of ${RUNS}): ${median.toFixed(0)} ms  [${times.map((t) => t.toFixed(0)).join(', ')}]`);
  } finally {
    await browser.close();
    await backend.dispose();
  }
}

bundleFigures(distFolder());
await chartsTiming();

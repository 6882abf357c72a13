// Latency of the reference backend with a workshop of 1,000 orders, measured
// from a loopback client: GET /api/v1/orders, and the production board's walk
// (the list, one detail per order, one job per line, one request at a time),
// and the order list again while clients flood the login.
// Starts its own service on a free port with a fresh data folder (with
// QIMO_BENCH_DATABASE=postgres, on a PostgreSQL server: backend-latency-postgres.sh).
import { readFileSync } from 'node:fs';
import http from 'node:http';

import { figure, growTo, request, requestWith, signIn, startService } from './lib/backendService.mjs';

const TARGET_ORDERS = 1000;
const FLOODERS = 8;

// CPU time the service spent (user + system), in milliseconds; independent of
// how busy the rest of the machine is.
function serviceCpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / 100;
}

async function timed(samples, fn) {
  const start = process.hrtime.bigint();
  const text = await fn();
  samples.push(Number(process.hrtime.bigint() - start) / 1e6);
  return JSON.parse(text);
}

function quantile(samples, q) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function summary(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q) => quantile(sorted, q);
  return `n=${sorted.length} median=${at(0.5).toFixed(2)} ms p99=${at(0.99).toFixed(2)} ms max=${sorted[sorted.length - 1].toFixed(2)} ms`;
}

const { child, port, stop } = await startService();
try {
  const token = await signIn(port);

  // Grow the demo workshop to the target through the sync push.
  const seedStart = Date.now();
  const added = await growTo(port, token, TARGET_ORDERS);
  console.log(`seeded ${added} orders by sync push in ${Date.now() - seedStart} ms`);

  const listSamples = [];
  for (let i = 0; i < 5; i++) await request(port, 'GET', '/api/v1/orders', token); // warm-up
  const listCpu = serviceCpuMs(child.pid);
  for (let i = 0; i < 200; i++) {
    await timed(listSamples, () => request(port, 'GET', '/api/v1/orders', token));
  }
  const listCpuPer = (serviceCpuMs(child.pid) - listCpu) / 200;
  figure('backend-list-median-ms', quantile(listSamples, 0.5).toFixed(2));
  figure('backend-list-p99-ms', quantile(listSamples, 0.99).toFixed(2));
  console.log(
    `GET /api/v1/orders (${TARGET_ORDERS} orders): ${summary(listSamples)}; service CPU ${listCpuPer.toFixed(2)} ms per request`,
  );

  for (let round = 1; round <= 2; round++) {
    const walkSamples = [];
    const walkCpu = serviceCpuMs(child.pid);
    const walkStart = process.hrtime.bigint();
    const list = await timed(walkSamples, () => request(port, 'GET', '/api/v1/orders', token));
    let cards = 0;
    for (const order of list.data.items) {
      if (order.status === 'CANCELLED') continue;
      const detail = await timed(walkSamples, () =>
        request(port, 'GET', `/api/v1/orders/${order.id}`, token),
      );
      for (const item of detail.data.items) {
        const job = await timed(walkSamples, () =>
          request(port, 'GET', `/api/v1/production/jobs/${item.id}`, token),
        );
        if (job.success) cards++;
      }
    }
    const walkMs = Number(process.hrtime.bigint() - walkStart) / 1e6;
    const walkCpuMs = serviceCpuMs(child.pid) - walkCpu;
    console.log(
      `production board walk #${round}: ${walkMs.toFixed(0)} ms for ${list.data.items.length} orders, ${cards} job cards (service CPU ${walkCpuMs.toFixed(0)} ms); per request ${summary(walkSamples)}`,
    );
    if (round === 2) {
      figure('backend-walk-s', (walkMs / 1000).toFixed(3));
      figure('backend-p99-ms', quantile(walkSamples, 0.99).toFixed(2));
    }
  }
  // The same order list while eight clients flood the login with wrong
  // passwords for ever new names (so no name is paused and each costs a hash).
  const floodAgent = new http.Agent({ keepAlive: true, maxSockets: FLOODERS });
  let flooding = true;
  let floods = 0;
  const flooders = Array.from({ length: FLOODERS }, async (_, f) => {
    for (let i = 0; flooding; i++) {
      await requestWith(floodAgent, port, 'POST', '/api/v1/auth/login', null, { username: `flood-${f}-${i}`, password: 'wrong' });
      floods++;
    }
  });
  await new Promise((done) => setTimeout(done, 500));
  const floodSamples = [];
  for (let i = 0; i < 100; i++) {
    await timed(floodSamples, () => request(port, 'GET', '/api/v1/orders', token));
  }
  flooding = false;
  await Promise.all(flooders);
  floodAgent.destroy();
  figure('backend-list-flood-median-ms', quantile(floodSamples, 0.5).toFixed(2));
  figure('backend-list-flood-p99-ms', quantile(floodSamples, 0.99).toFixed(2));
  console.log(
    `GET /api/v1/orders during a login flood (${FLOODERS} clients, ${floods} refused logins): ${summary(floodSamples)}; quiet: ${summary(listSamples)}`,
  );

  const load = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  console.log(`goals: walk < 2000 ms; p99 per request < 5 ms; order list during a login flood p99 < 1000 ms (machine load average ${load})`);
} finally {
  await stop();
}

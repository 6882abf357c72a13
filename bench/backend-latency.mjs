// Latency of the reference backend with a workshop of 1,000 orders, measured
// from a loopback client: GET /api/v1/orders, and the production board's walk
// (the list, one detail per order, one job per line, one request at a time),
// and the order list again while clients flood the login.
// Starts its own service on a free port with a fresh data folder.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(import.meta.url), '../..');
const binary = join(root, 'build/backend/qimo-backend');
const TARGET_ORDERS = 1000;
const PASSWORD = 'bench-password';

const FLOODERS = 8;

const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });

// Answers the body as text; callers parse it outside the timed part, so the
// figures are the service's and the wire's, not the client's JSON parser.
function request(port, method, path, token, body) {
  return requestWith(agent, port, method, path, token, body);
}

function requestWith(agent, port, method, path, token, body) {
  return new Promise((done, fail) => {
    const payload = body === undefined ? undefined : JSON.stringify(body);
    const req = http.request(
      {
        host: '127.0.0.1',
        port,
        method,
        path,
        agent,
        headers: {
          ...(token ? { Authorization: `Bearer ${token}` } : {}),
          ...(payload ? { 'Content-Type': 'application/json' } : {}),
        },
      },
      (res) => {
        const chunks = [];
        res.on('data', (chunk) => chunks.push(chunk));
        res.on('end', () => done(Buffer.concat(chunks).toString('utf8')));
      },
    );
    req.on('error', fail);
    if (payload) req.write(payload);
    req.end();
  });
}

function startService(dataDir) {
  const child = spawn(binary, [], {
    env: {
      PATH: process.env.PATH,
      HOST: '127.0.0.1',
      PORT: '0',
      QIMO_DATA_DIR: dataDir,
      QIMO_ADMIN_PASSWORD: PASSWORD,
      QIMO_DEMO_DATA: '1',
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((done, fail) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = output.match(/listening on http:\/\/127\.0\.0\.1:(\d+)/);
      if (match) done({ child, port: Number(match[1]) });
    });
    child.on('exit', (code) => fail(new Error(`service ended with ${code}: ${output}`)));
  });
}

function queuedOrder(n) {
  const kinds = ['BANNER', 'LASER', 'STICKER', 'VINYL', 'TSHIRT', 'MUG', 'WEDDING_HANDMADE'];
  return {
    operationId: `018f3a5b-${String(n).padStart(9, '0')}-0000`,
    entityType: 'orders',
    entityId: null,
    action: 'INSERT',
    idempotencyKey: `IDEM-ORD-BENCH-${n}`,
    clientTimestamp: new Date().toISOString(),
    payload: {
      customer: { name: `عميل ${n % 150}`, phone: `0100${String(n % 150).padStart(7, '0')}` },
      paymentMethod: n % 3 ? 'CASH' : 'DEFERRED',
      items: Array.from({ length: 1 + (n % 3) }, (_, i) => ({
        productType: kinds[(n + i) % kinds.length],
        itemDescription: `بند ${i + 1}`,
        widthCm: 100,
        heightCm: 50,
        unitPrice: '125.50',
        quantity: '2.000',
      })),
    },
  };
}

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

async function call(...args) {
  return JSON.parse(await request(...args));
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

const dataDir = mkdtempSync(join(tmpdir(), 'qimo-backend-bench-'));
const { child, port } = await startService(dataDir);
try {
  const login = await call(port, 'POST', '/api/v1/auth/login', null, {
    username: 'admin',
    password: PASSWORD,
  });
  const token = login.data.token;

  // Grow the demo workshop to the target through the sync push.
  const existing = (await call(port, 'GET', '/api/v1/orders', token)).data.items.length;
  const seedStart = Date.now();
  for (let n = existing; n < TARGET_ORDERS; n += 100) {
    const batch = [];
    for (let i = n; i < Math.min(n + 100, TARGET_ORDERS); i++) batch.push(queuedOrder(i));
    await request(port, 'POST', '/api/v1/sync/push', token, {
      clientId: 'CLIENT-WEB-APP',
      deviceName: 'bench',
      operations: batch,
    });
  }
  console.log(`seeded ${TARGET_ORDERS - existing} orders by sync push in ${Date.now() - seedStart} ms`);

  const listSamples = [];
  for (let i = 0; i < 5; i++) await request(port, 'GET', '/api/v1/orders', token); // warm-up
  const listCpu = serviceCpuMs(child.pid);
  for (let i = 0; i < 200; i++) {
    await timed(listSamples, () => request(port, 'GET', '/api/v1/orders', token));
  }
  const listCpuPer = (serviceCpuMs(child.pid) - listCpu) / 200;
  console.log(`bench-figure|backend-list-median-ms|${quantile(listSamples, 0.5).toFixed(2)}`);
  console.log(`bench-figure|backend-list-p99-ms|${quantile(listSamples, 0.99).toFixed(2)}`);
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
      console.log(`bench-figure|backend-walk-s|${(walkMs / 1000).toFixed(3)}`);
      console.log(`bench-figure|backend-p99-ms|${quantile(walkSamples, 0.99).toFixed(2)}`);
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
  console.log(`bench-figure|backend-list-flood-median-ms|${quantile(floodSamples, 0.5).toFixed(2)}`);
  console.log(`bench-figure|backend-list-flood-p99-ms|${quantile(floodSamples, 0.99).toFixed(2)}`);
  console.log(
    `GET /api/v1/orders during a login flood (${FLOODERS} clients, ${floods} refused logins): ${summary(floodSamples)}; quiet: ${summary(listSamples)}`,
  );

  const load = readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
  console.log(`goals: walk < 2000 ms; p99 per request < 5 ms; order list during a login flood p99 < 1000 ms (machine load average ${load})`);
} finally {
  child.kill('SIGTERM');
  agent.destroy();
  await new Promise((done) => child.on('exit', done));
  rmSync(dataDir, { recursive: true, force: true });
}

// The reference backend for benchmark scripts: started on a free loopback port
// with a fresh data folder and the demo workshop, grown to a number of orders
// through the sync push, and plain HTTP requests to it.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { databaseFor } from '../../tests/e2e/pgServer.mjs';

export const root = resolve(fileURLToPath(import.meta.url), '../../..');
const binary = join(root, 'build/backend/qimo-backend');
export const PASSWORD = 'bench-password';

export function onPostgres() {
  return process.env.QIMO_BENCH_DATABASE === 'postgres';
}

// A figure line for bench/table.mjs; figures measured on PostgreSQL carry "pg-".
export function figure(id, value) {
  console.log(`bench-figure|${onPostgres() ? 'pg-' : ''}${id}|${value}`);
}

export const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });

// Answers the body as text; callers parse it outside the timed part, so the
// figures are the service's and the wire's, not the client's JSON parser.
export function request(port, method, path, token, body) {
  return requestWith(agent, port, method, path, token, body);
}

// The same through another agent (for clients running beside the measured one).
export function requestWith(agent, port, method, path, token, body) {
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

export async function call(...args) {
  return JSON.parse(await request(...args));
}

// Starts the service; answers { child, port, stop }. With QIMO_BENCH_DATABASE
// set to "postgres" it keeps its data in a PostgreSQL server started for the
// run (the shop database of several PCs) instead of the SQLite file.
export async function startService() {
  const dataDir = mkdtempSync(join(tmpdir(), 'qimo-backend-bench-'));
  const database = onPostgres() ? { QIMO_DATABASE_URL: await databaseFor(dataDir) } : {};
  const child = spawn(binary, [], {
    env: {
      PATH: process.env.PATH,
      HOST: '127.0.0.1',
      PORT: '0',
      QIMO_DATA_DIR: dataDir,
      QIMO_ADMIN_PASSWORD: PASSWORD,
      QIMO_DEMO_DATA: '1',
      ...database,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const stop = async () => {
    child.kill('SIGTERM');
    agent.destroy();
    await new Promise((done) => (child.exitCode === null ? child.on('exit', done) : done()));
    rmSync(dataDir, { recursive: true, force: true });
  };
  return new Promise((done, fail) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = output.match(/listening on http:\/\/127\.0\.0\.1:(\d+)/);
      if (match) done({ child, port: Number(match[1]), stop });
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

export async function signIn(port) {
  const login = await call(port, 'POST', '/api/v1/auth/login', null, {
    username: 'admin',
    password: PASSWORD,
  });
  return login.data.token;
}

// Grows the demo workshop to `target` orders; answers how many were added.
export async function growTo(port, token, target) {
  const existing = (await call(port, 'GET', '/api/v1/orders', token)).data.items.length;
  for (let n = existing; n < target; n += 100) {
    const batch = [];
    for (let i = n; i < Math.min(n + 100, target); i++) batch.push(queuedOrder(i));
    await request(port, 'POST', '/api/v1/sync/push', token, {
      clientId: 'CLIENT-WEB-APP',
      deviceName: 'bench',
      operations: batch,
    });
  }
  return Math.max(0, target - existing);
}

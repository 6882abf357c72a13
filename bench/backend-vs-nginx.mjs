// The reference backend beside nginx sending the same bytes: GET
// /api/v1/orders with 1,000 orders, timed by wrk with one client and with 8
// clients side by side. nginx serves a saved copy of the service's answer, so
// the difference is the service's own work per request; the 8-client figures
// show whether the service scales with requests in flight.
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { growTo, request, signIn, startService } from './lib/backendService.mjs';

const SECONDS = 5;

function have(command) {
  return spawnSync('sh', ['-c', `command -v ${command}`]).status === 0;
}

function freePort() {
  return new Promise((done) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

async function startNginx(body) {
  const dir = mkdtempSync(join(tmpdir(), 'qimo-nginx-bench-'));
  chmodSync(dir, 0o755);
  writeFileSync(join(dir, 'orders.json'), body, { mode: 0o644 });
  const port = await freePort();
  writeFileSync(
    join(dir, 'nginx.conf'),
    `daemon off;
worker_processes 2;
pid ${dir}/nginx.pid;
error_log stderr error;
events { worker_connections 256; }
http {
  access_log off;
  client_body_temp_path ${dir}/body;
  proxy_temp_path ${dir}/proxy;
  fastcgi_temp_path ${dir}/fastcgi;
  uwsgi_temp_path ${dir}/uwsgi;
  scgi_temp_path ${dir}/scgi;
  server {
    listen 127.0.0.1:${port};
    location / { root ${dir}; default_type application/json; try_files /orders.json =404; }
  }
}
`,
  );
  const child = spawn('nginx', ['-p', dir, '-c', join(dir, 'nginx.conf')], { stdio: 'inherit' });
  for (let tries = 0; tries < 50; tries++) {
    try {
      await new Promise((done, fail) =>
        net.connect(port, '127.0.0.1').on('connect', function () { this.end(); done(); }).on('error', fail),
      );
      break;
    } catch {
      await new Promise((done) => setTimeout(done, 100));
    }
  }
  const stop = async () => {
    child.kill('SIGTERM');
    await new Promise((done) => (child.exitCode === null ? child.on('exit', done) : done()));
    rmSync(dir, { recursive: true, force: true });
  };
  return { port, stop };
}

// wrk's median, p99 (ms) and requests per second.
function wrk(url, clients, headers = []) {
  const args = ['-t', String(Math.min(clients, 2)), '-c', String(clients), '-d', `${SECONDS}s`, '--latency'];
  for (const header of headers) args.push('-H', header);
  const out = spawnSync('wrk', [...args, url], { encoding: 'utf8' }).stdout;
  const ms = (label) => {
    const match = new RegExp(`^\\s*${label}\\s+([\\d.]+)(us|ms|s)\\s*$`, 'm').exec(out);
    if (!match) return NaN;
    return Number(match[1]) * { us: 0.001, ms: 1, s: 1000 }[match[2]];
  };
  const rate = /Requests\/sec:\s+([\d.]+)/.exec(out);
  const errors = /Non-2xx or 3xx responses: (\d+)/.exec(out);
  if (errors) throw new Error(`${url}: ${errors[1]} refused answers`);
  return { median: ms('50%'), p99: ms('99%'), rate: rate ? Number(rate[1]) : NaN };
}

if (!have('wrk') || !have('nginx')) {
  console.log('backend beside nginx: skipped, wrk or nginx missing (make deps installs both)');
  process.exit(0);
}

const service = await startService();
let nginx;
try {
  const token = await signIn(service.port);
  await growTo(service.port, token, 1000);
  const body = await request(service.port, 'GET', '/api/v1/orders', token);
  nginx = await startNginx(body);
  const auth = [`Authorization: Bearer ${token}`];
  const rows = [];
  for (const clients of [1, 8]) {
    const ours = wrk(`http://127.0.0.1:${service.port}/api/v1/orders`, clients, auth);
    const theirs = wrk(`http://127.0.0.1:${nginx.port}/api/v1/orders`, clients);
    rows.push({ clients, ours, theirs });
    console.log(
      `GET /api/v1/orders (${(body.length / 1024).toFixed(0)} KB), ${clients} client(s), ${SECONDS} s: ` +
        `service median ${ours.median.toFixed(2)} ms p99 ${ours.p99.toFixed(2)} ms ${ours.rate.toFixed(0)} req/s; ` +
        `nginx median ${theirs.median.toFixed(2)} ms p99 ${theirs.p99.toFixed(2)} ms ${theirs.rate.toFixed(0)} req/s`,
    );
  }
  const [one, eight] = rows;
  console.log(`bench-figure|list-vs-nginx-median-ratio|${(one.ours.median / one.theirs.median).toFixed(2)}`);
  console.log(`bench-figure|list-wrk-p99-ms|${one.ours.p99.toFixed(2)}`);
  console.log(`bench-figure|list-8-client-scaling|${(eight.ours.rate / one.ours.rate).toFixed(2)}`);
  console.log(`bench-figure|nginx-8-client-scaling|${(eight.theirs.rate / one.theirs.rate).toFixed(2)}`);
} finally {
  await nginx?.stop();
  await service.stop();
}

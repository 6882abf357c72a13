// A PostgreSQL server for the runs that keep the backend's data in the shop
// database instead of the SQLite file: Debian's initdb and pg_ctl in a
// temporary folder on a free port, as the user nobody when we are root (the
// server refuses root), stopped when the process leaves. One database per
// backend data folder, so a restarted backend finds its data again.
import { execFileSync } from 'node:child_process';
import { chownSync, existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

let server = null;
const databases = new Map();

function serverPrograms() {
  const root = '/usr/lib/postgresql';
  const versions = existsSync(root)
    ? readdirSync(root)
        .filter((v) => existsSync(join(root, v, 'bin', 'initdb')))
        .sort((a, b) => Number(a) - Number(b))
    : [];
  if (versions.length === 0) {
    throw new Error('PostgreSQL server programs (initdb, pg_ctl) are missing under /usr/lib/postgresql: run `make deps`');
  }
  return join(root, versions.at(-1), 'bin');
}

function asOwner(program, args) {
  const root = process.getuid?.() === 0;
  const [file, argv] = root ? ['runuser', ['-u', 'nobody', '--', program, ...args]] : [program, args];
  execFileSync(file, argv, { stdio: ['ignore', 'ignore', 'pipe'] });
}

function start(port) {
  const bin = serverPrograms();
  const dir = mkdtempSync(join(tmpdir(), 'qimo-e2e-pg-'));
  if (process.getuid?.() === 0) {
    const uid = Number(execFileSync('id', ['-u', 'nobody']).toString());
    const gid = Number(execFileSync('id', ['-g', 'nobody']).toString());
    chownSync(dir, uid, gid);
  }
  asOwner(join(bin, 'initdb'), ['-D', join(dir, 'data'), '-U', 'qimo', '--auth=trust', '--encoding=UTF8', '--locale=C']);
  const options = `-p ${port} -k ${dir} -c listen_addresses=127.0.0.1 -c fsync=off`;
  asOwner(join(bin, 'pg_ctl'), ['-D', join(dir, 'data'), '-o', options, '-l', join(dir, 'server.log'), '-w', 'start']);
  process.on('exit', () => {
    try {
      asOwner(join(bin, 'pg_ctl'), ['-D', join(dir, 'data'), '-m', 'immediate', '-w', 'stop']);
    } catch {
      // already gone
    }
    rmSync(dir, { recursive: true, force: true });
  });
  return { bin, port };
}

function freePort() {
  return new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolvePort(port));
    });
  });
}

/** The connection URL of the database kept for this data folder, made on first use. */
export async function databaseFor(dataDir) {
  if (databases.has(dataDir)) return databases.get(dataDir);
  server ??= start(await freePort());
  const name = `e2e_${databases.size + 1}`;
  execFileSync(join(server.bin, 'createdb'), ['-h', '127.0.0.1', '-p', String(server.port), '-U', 'qimo', name]);
  const url = `postgresql://qimo@127.0.0.1:${server.port}/${name}`;
  databases.set(dataDir, url);
  return url;
}

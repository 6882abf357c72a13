// The Windows release's own layers under wine64: minisign checks with the mingw-built libsodium,
// the updater's WinHTTP client against a loopback HTTPS server, and the service's private file.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD, makePrefix, runWine, runWineAsync, stopWine } from './wine.mjs';

const CHECKS = join(BUILD, 'qimo_windows_checks.exe');
const prefix = process.env.QIMO_WINE_PREFIX || join(BUILD, 'wine-prefix');
const dir = mkdtempSync(join(tmpdir(), 'qimo-windows-'));
const checks = (...args) => runWine(prefix, [CHECKS, ...args]);
// Downloads from the test's own server: the event loop must keep running.
const fetchWith = (...args) => runWineAsync(prefix, [CHECKS, 'download', ...args]);

function run(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8', input: '' });
  assert.equal(result.status, 0, `${command} ${args.join(' ')}: ${result.stderr}`);
}

before(() => makePrefix(prefix, { reuse: true }));
after(() => {
  stopWine(prefix);
  rmSync(dir, { recursive: true, force: true });
});

test('minisign: a real signature verifies, a tampered file or a foreign key is refused', () => {
  const key = join(dir, 'key');
  run('minisign', ['-G', '-W', '-p', `${key}.pub`, '-s', `${key}.sec`]);
  run('minisign', ['-G', '-W', '-p', `${key}-other.pub`, '-s', `${key}-other.sec`]);
  const data = join(dir, 'qimo-erp_9.9.9_x64-setup.exe');
  writeFileSync(data, Buffer.alloc(300_000, 7));
  run('minisign', ['-S', '-s', `${key}.sec`, '-m', data]);

  const good = checks('minisign', `${key}.pub`, `${data}.minisig`, data);
  assert.equal(good.status, 0, good.stdout);
  assert.match(good.stdout, /verified: timestamp:\d+\tfile:qimo-erp_9\.9\.9_x64-setup\.exe/);

  const foreign = checks('minisign', `${key}-other.pub`, `${data}.minisig`, data);
  assert.equal(foreign.status, 1, foreign.stdout);
  assert.match(foreign.stdout, /failed: .*signature/);

  appendFileSync(data, 'x');
  const tampered = checks('minisign', `${key}.pub`, `${data}.minisig`, data);
  assert.equal(tampered.status, 1, tampered.stdout);
  assert.match(tampered.stdout, /failed: .*signature/);
});

test("the service's password file is readable by its user alone", () => {
  const file = join(dir, 'admin-password.txt');
  const result = checks('private-file', file);
  assert.equal(result.status, 0, result.stdout);
  const [, acl, user] = /acl (\S+) user (\S+) entries (\d+)/.exec(result.stdout) ?? [];
  assert.ok(user?.startsWith('S-1-5-'), result.stdout);
  // Windows keeps the list as written (D:P(A;;FA;;;<user>)). Where the file system holds no
  // extended attributes, wine derives the list from the file's mode instead: this user and
  // SYSTEM, nobody else. The protection flag shows only on Windows.
  const entries = [...acl.matchAll(/\(A;;FA;;;([^)]+)\)/g)].map((m) => m[1]);
  assert.ok(entries.includes(user), result.stdout);
  assert.deepEqual(entries.filter((sid) => sid !== user && sid !== 'SY'), [], result.stdout);
  assert.equal(readFileSync(file, 'utf8'), 'secret\n');
});

describe('WinHTTP download against a loopback HTTPS server', () => {
  const payload = Buffer.alloc(3 * 1024 * 1024 + 17, 0x5a);
  let server;
  let port;
  before(async () => {
    run('openssl', [
      'req', '-x509', '-newkey', 'rsa:2048', '-nodes',
      '-keyout', join(dir, 'tls.key'), '-out', join(dir, 'tls.pem'), '-days', '2',
      '-subj', '/CN=localhost', '-addext', 'subjectAltName=DNS:localhost',
      '-addext', 'basicConstraints=critical,CA:TRUE',
    ]);
    run('openssl', ['x509', '-in', join(dir, 'tls.pem'), '-outform', 'DER', '-out', join(dir, 'tls.der')]);
    const tls = { key: readFileSync(join(dir, 'tls.key')), cert: readFileSync(join(dir, 'tls.pem')), maxVersion: 'TLSv1.2' };
    server = createServer(tls, (request, response) => {
      if (request.url === '/stall') {
        response.writeHead(200, { 'Content-Length': '1000' });
        response.write('x'.repeat(10)); // then nothing more
        return;
      }
      response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': payload.length });
      response.end(payload);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    port = server.address().port;
  });
  after(() => {
    server.closeAllConnections();
    server.close();
  });

  // Wine's TLS may fail to set up any secure channel with this server: then nothing here can be
  // shown under wine, and the test says so.
  const wineCannotHandshake = (t, result) =>
    /SSL connect error/.test(result.stdout) && (t.skip(`wine could not set up TLS: ${result.stdout.trim()}`), true);

  test('an authority this computer does not trust is refused, as is plain http', async (t) => {
    const untrusted = await fetchWith(`https://localhost:${port}/package`, join(dir, 'out-1'));
    if (wineCannotHandshake(t, untrusted)) return;
    assert.equal(untrusted.status, 1, untrusted.stdout);
    assert.match(untrusted.stdout, /certificate/);
    const plain = await fetchWith(`http://localhost:${port}/package`, join(dir, 'out-2'));
    assert.equal(plain.status, 1, plain.stdout);
    assert.match(plain.stdout, /only https/);
  });

  test('with the authority trusted: the package arrives whole, a wrong host name and a stall fail', async (t) => {
    const trusted = checks('trust', join(dir, 'tls.der'));
    assert.equal(trusted.status, 0, trusted.stdout);
    const out = join(dir, 'out-3');
    const fetched = await fetchWith(`https://localhost:${port}/package`, out);
    if (wineCannotHandshake(t, fetched)) return;
    if (fetched.status !== 0 && /certificate/.test(fetched.stdout)) {
      t.skip(`wine does not use the root store added here for WinHTTP: ${fetched.stdout.trim()}`);
      return;
    }
    assert.equal(fetched.status, 0, fetched.stdout);
    assert.match(fetched.stdout, new RegExp(`status 200, ${payload.length} bytes`));
    assert.ok(readFileSync(out).equals(payload));

    // The certificate names localhost only. Windows refuses the name; wine may already fail to
    // set up the channel to a bare address. Either way nothing is fetched.
    const wrongName = await fetchWith(`https://127.0.0.1:${port}/package`, join(dir, 'out-4'));
    assert.equal(wrongName.status, 1, wrongName.stdout);
    assert.match(wrongName.stdout, /certificate|secure channel could not be set up/);

    const stalled = await fetchWith(`https://localhost:${port}/stall`, join(dir, 'out-5'), '2');
    assert.equal(stalled.status, 1, stalled.stdout);
    assert.match(stalled.stdout, /timed out/);
    const overall = await fetchWith(`https://localhost:${port}/stall`, join(dir, 'out-6'), '60', '1500');
    assert.equal(overall.status, 1, overall.stdout);
    assert.match(overall.stdout, /timed out/);
  });
});

// The NSIS installer under wine64 in a prefix of its own: silent install (files, shortcuts,
// uninstall entry), the installed service answering from the default data folder, a silent
// upgrade to a newer build keeping an order made before it, and a silent uninstall that removes
// the program and keeps the data folder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BUILD, api, makePrefix, registryValue, runWine, startService, stopWine, waitForWine } from './wine.mjs';

const VERSION = process.env.QIMO_VERSION;
const INSTALLER = join(BUILD, `qimo-erp_${VERSION}_x64-setup.exe`);
const prefix = join(BUILD, 'installer-prefix');
const drive = join(prefix, 'drive_c');
const programDir = join(drive, 'Program Files', 'QIMO ERP');
const UNINSTALL_KEY = 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.qimo.erp';
const PASSWORD = 'installer-test-pass';
const scratch = mkdtempSync(join(tmpdir(), 'qimo-installer-'));

// A newer build of the same installer: the version is the only difference.
function newerVersion() {
  const parts = VERSION.split('.').map(Number);
  parts[2] += 1;
  return parts.join('.');
}

function buildNewerInstaller() {
  const version = newerVersion();
  const out = join(scratch, `qimo-erp_${version}_x64-setup.exe`);
  const cache = readFileSync(join(BUILD, 'CMakeCache.txt'), 'utf8');
  const setting = (name) => new RegExp(`^${name}:[A-Z]+=(.*)$`, 'm').exec(cache)?.[1];
  const result = spawnSync(process.env.QIMO_MAKENSIS || 'makensis', [
    '-V2', `-DVERSION=${version}`, `-DBACKEND_EXE=${join(BUILD, 'backend', 'qimo-backend.exe')}`,
    `-DWEB_DIST=${setting('QIMO_WEB_DIST')}`, `-DICON=${join(setting('CMAKE_HOME_DIRECTORY'), 'shell', 'icons', 'icon.ico')}`,
    `-DOUTFILE=${out}`, join(setting('CMAKE_HOME_DIRECTORY'), 'shell', 'installer', 'qimo-erp.nsi'),
  ], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stdout + result.stderr);
  return { version, out };
}

function registry() {
  return readFileSync(join(prefix, 'system.reg'), 'utf8');
}

function dataFolders() {
  const users = join(drive, 'users');
  return readdirSync(users)
    .map((user) => join(users, user, 'AppData', 'Local', 'com.qimo.erp'))
    .filter((folder) => existsSync(folder));
}

async function signIn(port) {
  const login = await api(port, 'POST', '/api/v1/auth/login', { username: 'admin', password: PASSWORD });
  assert.equal(login.status, 200, JSON.stringify(login.body));
  return login.body.data.token;
}

const installedService = () =>
  startService(prefix, 'C:\\Program Files\\QIMO ERP\\qimo-backend.exe', { QIMO_ADMIN_PASSWORD: PASSWORD });

before(() => makePrefix(prefix));
after(() => {
  stopWine(prefix);
  rmSync(scratch, { recursive: true, force: true });
});

let orderId;

test('a silent install puts the program, its shortcuts and its uninstall entry in place', () => {
  const installed = runWine(prefix, [INSTALLER, '/S']);
  waitForWine(prefix);
  assert.equal(installed.status, 0, installed.stdout + installed.stderr);
  for (const file of ['qimo-backend.exe', 'uninstall.exe', 'qimo-erp.ico', join('web', 'index.html')]) {
    assert.ok(existsSync(join(programDir, file)), `${file} is missing`);
  }
  assert.ok(existsSync(join(drive, 'ProgramData', 'Microsoft', 'Windows', 'Start Menu', 'Programs', 'QIMO ERP.lnk')));
  assert.ok(existsSync(join(drive, 'users', 'Public', 'Desktop', 'QIMO ERP.lnk')));
  const reg = registry();
  assert.equal(registryValue(reg, UNINSTALL_KEY, 'DisplayName'), 'QIMO ERP — نظام إدارة المطبعة والورشة');
  assert.equal(registryValue(reg, UNINSTALL_KEY, 'DisplayVersion'), VERSION);
  assert.equal(registryValue(reg, UNINSTALL_KEY, 'Publisher'), 'QIMO');
  assert.match(registryValue(reg, UNINSTALL_KEY, 'UninstallString'), /C:\\Program Files\\QIMO ERP\\uninstall\.exe/);
});

test('the installed service answers from the default data folder and serves the web client', async () => {
  const service = await installedService();
  try {
    const page = await fetch(`http://127.0.0.1:${service.port}/`);
    assert.equal(page.status, 200);
    assert.match(await page.text(), /<html/i);
    const token = await signIn(service.port);
    const customer = await api(service.port, 'POST', '/api/v1/customers', { name: 'مطبعة النور', phone: '01000000000', address: '' }, token);
    assert.equal(customer.status, 201, JSON.stringify(customer.body));
    const order = await api(service.port, 'POST', '/api/v1/orders', {
      customerId: customer.body.data.id,
      paymentMethod: 'CASH',
      paidAmount: '50',
      items: [{ productType: 'BANNER', itemDescription: 'بنر', widthCm: 300, heightCm: null, unitPrice: '100', quantity: '2' }],
    }, token);
    assert.equal(order.status, 201, JSON.stringify(order.body));
    orderId = order.body.data.id;
  } finally {
    await service.stop();
  }
  const [folder] = dataFolders();
  assert.ok(folder, 'no data folder under %LOCALAPPDATA%\\com.qimo.erp');
  assert.ok(existsSync(join(folder, 'qimo.sqlite3')));
});

test('a silent upgrade to a newer build keeps the order made before it', async () => {
  assert.ok(orderId, 'the order of the previous test');
  const newer = buildNewerInstaller();
  const upgraded = runWine(prefix, [newer.out, '/S']);
  waitForWine(prefix);
  assert.equal(upgraded.status, 0, upgraded.stdout + upgraded.stderr);
  assert.equal(registryValue(registry(), UNINSTALL_KEY, 'DisplayVersion'), newer.version);
  const service = await installedService();
  try {
    const token = await signIn(service.port);
    const order = await api(service.port, 'GET', `/api/v1/orders/${orderId}`, undefined, token);
    assert.equal(order.status, 200, JSON.stringify(order.body));
    assert.equal(order.body.data.paid_amount_piastres, 5000);
  } finally {
    await service.stop();
  }
});

test('a silent uninstall removes the program and keeps the data folder', () => {
  const removed = runWine(prefix, ['C:\\Program Files\\QIMO ERP\\uninstall.exe', '/S']);
  waitForWine(prefix); // the uninstaller re-runs itself from a temporary copy
  assert.equal(removed.status, 0, removed.stdout + removed.stderr);
  assert.ok(!existsSync(programDir), 'the program folder is still there');
  assert.ok(!existsSync(join(drive, 'users', 'Public', 'Desktop', 'QIMO ERP.lnk')));
  assert.equal(registryValue(registry(), UNINSTALL_KEY, 'DisplayName'), undefined);
  const [folder] = dataFolders();
  assert.ok(folder && existsSync(join(folder, 'qimo.sqlite3')), 'the data folder went with the program');
});

// The backups tab in chromium against the reference backend: the kept copies
// are listed, and restoring one with the typed confirmation brings back the
// state it holds and sends the page back to the login screen. Set
// QIMO_E2E_SHOTS to a folder to keep a screenshot of each step.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { ADMIN_USERNAME, Backend, launchBrowser, openSection, screenshots, signIn } from './harness.mjs';

const shot = screenshots('backups');

let backend;
let browser;
let token;

before(async () => {
  backend = await Backend.start();
  token = await backend.login();
  browser = await launchBrowser({ viewport: { width: 1366, height: 768 } });
  await browser.page.goto(backend.url);
  await signIn(browser.page, ADMIN_USERNAME, backend.adminPassword);
});

after(async () => {
  await browser?.close();
  await backend?.dispose();
});

async function addCustomer(name) {
  const made = await backend.request('/api/v1/customers', { token, method: 'POST', body: { name, phone: '01000000000' } });
  assert.equal(made.body?.success, true, JSON.stringify(made.body));
}

async function customerNames(withToken) {
  const listed = await backend.request('/api/v1/customers', { token: withToken });
  assert.equal(listed.status, 200, JSON.stringify(listed.body));
  return listed.body.data.items.map((customer) => customer.name);
}

describe('backups tab', () => {
  it('lists the copies and restores one after the typed confirmation, then asks to sign in again', async () => {
    const { page } = browser;
    await addCustomer('عميل قبل النسخة');
    const made = await backend.request('/api/v1/backups', { token, method: 'POST', body: {} });
    assert.equal(made.status, 201, JSON.stringify(made.body));
    const name = made.body.data.name;
    await addCustomer('عميل بعد النسخة');

    await openSection(page, 'الإعدادات والرقابة');
    await page.getByRole('tab', { name: '💾 النسخ الاحتياطي' }).click();
    const row = page.getByRole('row').filter({ hasText: name });
    await row.getByText('يدوية').waitFor();
    // The day's and the month's copies made at start are listed too.
    await page.getByRole('cell', { name: 'يومية' }).first().waitFor();
    await page.getByRole('cell', { name: 'شهرية' }).first().waitFor();
    await shot(page, 'tab');

    await row.getByRole('button', { name: `استرجاع ${name}` }).click();
    const dialog = page.getByRole('dialog', { name: 'استرجاع نسخة احتياطية' });
    const confirmation = dialog.getByLabel('للتأكيد اكتب كلمة «استرجاع»');
    await confirmation.fill('نعم');
    await dialog.getByRole('button', { name: 'استرجاع النسخة' }).click();
    await dialog.getByText('للتأكيد اكتب كلمة «استرجاع» كما هي').waitFor();
    assert.deepEqual((await customerNames(token)).includes('عميل بعد النسخة'), true, 'a refused confirmation changes nothing');

    await confirmation.fill('استرجاع');
    await shot(page, 'confirm');
    await dialog.getByRole('button', { name: 'استرجاع النسخة' }).click();
    await page.getByPlaceholder('أدخل اسم المستخدم').waitFor();
    await page.getByText('انتهت الجلسة، يرجى تسجيل الدخول مرة أخرى').waitFor();
    await shot(page, 'signed-out');

    const stale = await backend.request('/api/v1/customers', { token });
    assert.equal(stale.status, 401, 'every session ended with the restore');
    token = await backend.login();
    const names = await customerNames(token);
    assert.ok(names.includes('عميل قبل النسخة'), names.join(', '));
    assert.ok(!names.includes('عميل بعد النسخة'), names.join(', '));

    await signIn(page, ADMIN_USERNAME, backend.adminPassword);
    await openSection(page, 'الإعدادات والرقابة');
    await page.getByRole('tab', { name: '💾 النسخ الاحتياطي' }).click();
    await page.getByRole('row').filter({ hasText: 'قبل الاستعادة' }).first().waitFor();
  });
});

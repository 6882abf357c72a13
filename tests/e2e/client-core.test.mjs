// Sign-in, the session across reloads, cached reads while the service is
// down, and the outbox delivered once the service is back.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ADMIN_USERNAME, Backend, launchBrowser, openProbe, signIn } from './harness.mjs';

const ORDER = {
  paymentMethod: 'CASH',
  items: [
    { productType: 'BANNER', itemDescription: 'بانر اعلاني 3×2 متر', widthCm: 300, heightCm: 200, unitPrice: '150.00', quantity: '1.000' },
  ],
};

describe('client core against the reference backend', () => {
  let backend;
  let browser;

  before(async () => {
    backend = await Backend.start();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
  });

  test('a wrong password shows the 401 text; the right one signs in; a reload stays signed in', async () => {
    const { page } = browser;
    await page.goto(`${backend.url}/`);
    await page.getByPlaceholder('أدخل اسم المستخدم').fill(ADMIN_USERNAME);
    await page.getByPlaceholder('أدخل كلمة المرور').fill(`${backend.adminPassword}-wrong`);
    await page.getByRole('button', { name: 'تسجيل الدخول' }).click();
    await page.getByRole('alert').filter({ hasText: 'اسم المستخدم أو كلمة المرور غير صحيحة.' }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem('qimo_auth_token')), null);

    await signIn(page, ADMIN_USERNAME, backend.adminPassword);
    const user = await page.evaluate(() => JSON.parse(localStorage.getItem('qimo_auth_user') ?? 'null'));
    assert.equal(user.username, ADMIN_USERNAME);

    await page.reload();
    await page.waitForFunction(() => (document.getElementById('root')?.childElementCount ?? 0) > 0);
    assert.equal(await page.getByPlaceholder('أدخل كلمة المرور').count(), 0);
  });

  test('a read served once answers from the cache after the service stopped', async () => {
    const { page } = browser;
    const token = await backend.login();
    await backend.request('/api/v1/customers', { token, method: 'POST', body: { name: 'مطبعة النور', phone: '01000000001' } });
    await openProbe(page, backend);

    const fresh = await page.evaluate(() => window.qimoProbe.apiClient.get('/api/v1/customers'));
    assert.equal(fresh._isOfflineCache, false);
    assert.ok(fresh.data.items.some((c) => c.name === 'مطبعة النور'));

    await backend.stop();
    try {
      const cached = await page.evaluate(() => window.qimoProbe.apiClient.get('/api/v1/customers'));
      assert.deepEqual(cached, { data: fresh.data, _isOfflineCache: true });
      const neverRead = await page.evaluate(() =>
        window.qimoProbe.apiClient.get('/api/v1/expenses').then(
          () => 'answered',
          (error) => error.name,
        ),
      );
      assert.equal(neverRead, 'TypeError');
    } finally {
      await backend.restart();
    }
  });

  test('an order queued while the service is down is delivered by the next pass; pushing it again creates nothing', async () => {
    const { page } = browser;
    const token = await backend.login();
    const customer = await backend.request('/api/v1/customers', { token, method: 'POST', body: { name: 'ورشة الأمل', phone: '01000000002' } });
    const customerId = customer.body.data.id;
    const ordersOf = async () => (await backend.request('/api/v1/orders', { token })).body.data.items.filter((o) => o.customer_id === customerId);

    await openProbe(page, backend);
    await page.evaluate(() => window.qimoProbe.syncEngine.subscribe((state) => (window.lastSyncState = state)));

    await backend.stop();
    await page.evaluate(
      (payload) => window.qimoProbe.syncEngine.enqueueMutation('orders', null, 'INSERT', `IDEM-ORD-${Date.now()}`, payload),
      { customerId, ...ORDER },
    );
    // The pass that the enqueue started could not reach the service.
    await page.waitForFunction(() => window.lastSyncState?.status === 'SYNC_ERROR' && window.lastSyncState.pendingCount === 1);
    const [queued] = await page.evaluate(() => window.qimoProbe.syncEngine.getPendingQueue());

    await backend.restart();
    await page.evaluate(() => window.qimoProbe.syncEngine.triggerSync());
    await page.waitForFunction(() => window.lastSyncState?.status === 'ONLINE' && window.lastSyncState.pendingCount === 0);
    const delivered = await ordersOf();
    assert.equal(delivered.length, 1);

    // The same operation pushed a second time is recognised, and leaves the outbox.
    await page.evaluate((operation) => window.qimoProbe.localStore.saveOutboxOperation(operation), queued);
    await page.evaluate(() => window.qimoProbe.syncEngine.triggerSync());
    assert.deepEqual(await page.evaluate(() => window.qimoProbe.syncEngine.getPendingQueue()), []);
    assert.equal((await ordersOf()).length, 1);
  });
});

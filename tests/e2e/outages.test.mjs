// Nothing fails silently: what waits in the outbox is shown and in the
// cashier's hands, a session the service refuses ends with its reason while the
// outbox survives, and the board and the treasury say in Arabic when a write
// could not reach the service.
// Set QIMO_E2E_SHOTS to a folder to keep screenshots of the screens involved.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ADMIN_USERNAME, fillOrderLine, openSection, readOutbox, screenshots, signIn, startSignedIn, startSyncPass, syncUntilDelivered } from './harness.mjs';

const QUEUED = 'لا يوجد اتصال بالشبكة — تم حفظ الطلب محلياً للمزامنة لاحقاً';
const PANEL = 'العمليات المعلقة بانتظار المزامنة';
const OFFLINE_BADGE = 'غير متصل (الذاكرة المحلية)';

const shoot = screenshots('outages');

/** Takes an order for a new typed customer at the counter; the service is out of reach, so it is queued. */
async function queueOrder(page, customer, phone, unitPrice) {
  await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
  const form = page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });
  await form.getByPlaceholder('اسم العميل الجديد بالكامل *').fill(customer);
  await form.getByPlaceholder('رقم الهاتف *').fill(phone);
  await fillOrderLine(form, { unitPrice });
  await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
  await form.getByText(QUEUED).waitFor();
  await form.waitFor({ state: 'detached' });
}

/** Everything the page shows as text; no transport English may be in it. */
async function assertNoTransportText(page) {
  const text = await page.locator('body').innerText();
  assert.doesNotMatch(text, /Failed to fetch|No answer from|TypeError|NetworkError/);
}

describe('outages, refusals and the pending operations', () => {
  let backend;
  let browser;
  let token;

  const listOf = async (path) => (await backend.request(path, { token })).body.data.items;

  before(async () => {
    ({ backend, browser, token } = await startSignedIn());
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
  });

  test('an order the service refuses shows its message in the panel; edited, it is delivered once', async () => {
    const { page } = browser;
    await openSection(page, 'الطلبات والمبيعات');
    await page.getByRole('heading', { name: 'إدارة الطلبات والمبيعات' }).waitFor();

    await backend.stop();
    try {
      await queueOrder(page, 'مطبعة الفاصلة', '01020203030', '150,00');
    } finally {
      await backend.restart();
    }

    const button = page.getByTestId('pending-button');
    await button.waitFor();
    assert.equal(await page.getByTestId('pending-count').innerText(), '1');
    await button.click();
    const panel = page.getByRole('dialog', { name: PANEL });
    await panel.getByRole('button', { name: 'إرسال الآن' }).click();
    const refused = panel.locator('[data-testid="pending-operation"][data-state="refused"]');
    await refused.waitFor();
    const message = await refused.getByTestId('service-message').innerText();
    assert.match(message, /سعر الوحدة/);
    assert.match(await refused.innerText(), /مطبعة الفاصلة[\s\S]*150,00 × 1\.000[\s\S]*رفضها الخادم/);
    assert.equal(await page.getByTestId('pending-count').innerText(), '1');
    await shoot(page, 'panel-refused');

    // The push still carries the operation exactly as queued.
    const [queued] = await readOutbox(page);
    assert.deepEqual(Object.keys(queued).sort(), ['action', 'clientTimestamp', 'entityId', 'entityType', 'idempotencyKey', 'operationId', 'payload']);

    await refused.getByRole('button', { name: 'تعديل الطلب' }).click();
    const form = page.getByRole('dialog', { name: 'تعديل طلب معلق بانتظار المزامنة' });
    assert.equal(await form.getByPlaceholder('اسم العميل الجديد بالكامل *').inputValue(), 'مطبعة الفاصلة');
    assert.equal(await form.getByLabel('سعر الوحدة (جم)').inputValue(), '150,00');
    await shoot(page, 'edit-queued');
    await form.getByLabel('سعر الوحدة (جم)').fill('150.00');
    await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
    await form.waitFor({ state: 'detached' });

    await syncUntilDelivered(page, 'the edited order');
    await button.waitFor({ state: 'detached' });
    const orders = (await listOf('/api/v1/orders')).filter((o) => o.customer_name === 'مطبعة الفاصلة');
    assert.equal(orders.length, 1);
    assert.equal(orders[0].total_amount_piastres, 15000);
    assert.equal((await listOf('/api/v1/customers')).filter((c) => c.name === 'مطبعة الفاصلة').length, 1);
    await page.getByRole('dialog', { name: PANEL }).getByRole('button', { name: 'إغلاق' }).first().click();
  });

  test('discarding a queued order asks first, naming it', async () => {
    const { page } = browser;
    await backend.stop();
    try {
      await queueOrder(page, 'عميل سيحذف طلبه', '01040405050', '80.00');
      await page.getByTestId('pending-button').click();
      const panel = page.getByRole('dialog', { name: PANEL });
      const row = panel.getByTestId('pending-operation');
      await row.getByRole('button', { name: 'حذف العملية' }).click();
      const confirm = panel.getByRole('alertdialog', { name: 'تأكيد حذف العملية المعلقة' });
      assert.match(await confirm.innerText(), /عميل سيحذف طلبه[\s\S]*80\.00 جم/);
      await shoot(page, 'discard-confirm');
      assert.equal((await readOutbox(page)).length, 1);

      await confirm.getByRole('button', { name: 'تراجع' }).click();
      assert.equal((await readOutbox(page)).length, 1);

      await row.getByRole('button', { name: 'حذف العملية' }).click();
      await confirm.getByRole('button', { name: 'حذف العملية' }).click();
      await panel.getByText('لا توجد عمليات معلقة — وصل كل شيء إلى الخادم').waitFor();
      assert.equal((await readOutbox(page)).length, 0);
      await page.getByTestId('pending-button').waitFor({ state: 'detached' });
      await panel.getByRole('button', { name: 'إغلاق' }).first().click();
    } finally {
      await backend.restart();
    }
    assert.equal((await listOf('/api/v1/customers')).filter((c) => c.name === 'عميل سيحذف طلبه').length, 0);
  });

  test("a deactivated user's session ends with the reason; the outbox waits for the next sign-in", async () => {
    const { page } = browser;
    const created = await backend.request('/api/v1/users', {
      token,
      method: 'POST',
      body: { username: 'cashier_mona', password: 'Mona-2026-pass', fullName: 'منى الكاشير', roleNames: ['CASHIER'] },
    });
    assert.ok(created.status < 300, JSON.stringify(created.body));
    const cashierId = created.body.data.id;

    await page.getByRole('button', { name: 'تسجيل الخروج' }).click();
    await signIn(page, 'cashier_mona', 'Mona-2026-pass');
    await openSection(page, 'الطلبات والمبيعات');
    await page.getByRole('heading', { name: 'إدارة الطلبات والمبيعات' }).waitFor();

    // The page alone loses the service, so the order is queued and no pass delivers it before the deactivation.
    await page.route('**/api/v1/**', (route) => route.abort());
    await queueOrder(page, 'مكتبة الأمل', '01060607070', '25.00');
    const deactivated = await backend.request(`/api/v1/users/${cashierId}`, { token, method: 'PATCH', body: { is_active: false } });
    assert.ok(deactivated.status < 300, JSON.stringify(deactivated.body));
    await page.unroute('**/api/v1/**');

    // The next sync pass pushes with the refused token.
    await startSyncPass(page);
    await page.getByText('انتهت الجلسة، يرجى تسجيل الدخول مرة أخرى').waitFor();
    await page.getByRole('button', { name: 'تسجيل الدخول' }).waitFor();
    await shoot(page, 'session-ended');
    assert.equal(await page.evaluate(() => localStorage.getItem('qimo_auth_token')), null);
    assert.equal(await page.evaluate(() => localStorage.getItem('qimo_auth_user')), null);
    assert.equal((await readOutbox(page)).length, 1);

    await signIn(page, ADMIN_USERNAME, backend.adminPassword);
    await syncUntilDelivered(page, 'the order queued by the deactivated user');
    assert.equal((await listOf('/api/v1/orders')).filter((o) => o.customer_name === 'مكتبة الأمل').length, 1);
  });

  test('the board and the treasury without the service say so in Arabic', async () => {
    const { page } = browser;
    const customer = await backend.request('/api/v1/customers', { token, method: 'POST', body: { name: 'مقهى الواحة', phone: '01080809090' } });
    const order = await backend.request('/api/v1/orders', {
      token,
      method: 'POST',
      body: {
        customerId: customer.body.data.id,
        paymentMethod: 'CASH',
        items: [{ productType: 'MUG', itemDescription: 'مجات مطبوعة', widthCm: null, heightCm: null, unitPrice: '45.00', quantity: '2' }],
      },
    });
    assert.ok(order.status < 300, JSON.stringify(order.body));

    await openSection(page, 'ورشة الإنتاج');
    const card = page.getByTestId('job-card').filter({ hasText: 'مجات مطبوعة' });
    await card.waitFor();
    const before = await card.innerText();

    await backend.stop();
    try {
      await card.getByRole('button', { name: 'إنهاء المرحلة ➔' }).click();
      await page.getByText('تعذر الاتصال بالخادم — لم يتم تسجيل انتهاء المرحلة، حاول مرة أخرى').waitFor();
      assert.equal(await card.innerText(), before);
      await page.getByRole('banner').getByText(OFFLINE_BADGE).waitFor();
      await shoot(page, 'board-step-unreachable');

      await card.getByRole('button', { name: '🚫 إلغاء' }).click();
      const cancel = page.getByRole('dialog', { name: /^إلغاء طلب الورشة/ });
      await cancel.getByLabel('سبب الإلغاء *').fill('تغيير مواصفات العميل');
      await cancel.getByRole('button', { name: 'تأكيد إلغاء الطلب' }).click();
      await cancel.getByText('تعذر الاتصال بالخادم — لم يتم إلغاء الطلب، حاول مرة أخرى').waitFor();
      assert.equal(await cancel.getByLabel('سبب الإلغاء *').inputValue(), 'تغيير مواصفات العميل');
      await assertNoTransportText(page);
      await cancel.getByRole('button', { name: 'تراجع' }).click();
    } finally {
      await backend.restart();
    }

    // Nothing of the treasury is cached yet: a failure, never a balance of 0.00. The page is
    // served by the service here, so only its calls are cut off (the screen's code must load).
    await page.route('**/api/v1/**', (route) => route.abort());
    try {
      await openSection(page, 'الخزينة والسيولة');
      const failure = page.getByTestId('load-failure');
      await failure.getByText('تعذر تحميل بيانات الخزينة').waitFor();
      assert.equal(await page.getByTestId('actual-balance').count(), 0);
      await assertNoTransportText(page);
      await shoot(page, 'treasury-unreachable');
    } finally {
      await page.unroute('**/api/v1/**');
    }

    await page.getByRole('button', { name: 'إعادة المحاولة' }).click();
    await page.getByTestId('actual-balance').waitFor();
    // The answered read brings a sync pass at once, not on the engine's timer.
    await page.getByRole('banner').getByText('متصل بالخادم').waitFor();

    await backend.stop();
    try {
      await page.getByLabel('البيان / ملاحظات الصرف *').fill('فاتورة كهرباء');
      await page.getByRole('button', { name: 'تسجيل إذن الصرف' }).click();
      await page.getByText('تعذر الاتصال بالخادم — لم يتم تسجيل العملية، حاول مرة أخرى').waitFor();
      assert.equal(await page.getByLabel('البيان / ملاحظات الصرف *').inputValue(), 'فاتورة كهرباء');
      await assertNoTransportText(page);
      await shoot(page, 'treasury-write-unreachable');
    } finally {
      await backend.restart();
    }
  });
});

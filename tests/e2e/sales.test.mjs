// The sales screens as a cashier meets them: the customer register, the order
// list with cancel and delete, and the order entry form, including an order
// taken while the service is down and delivered once it is back.
// Set QIMO_E2E_SHOTS to a folder to keep screenshots of the orders screen and the entry form.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { fillOrderLine, openSection, readOutbox, screenshots, startSignedIn, syncUntilDelivered } from './harness.mjs';

const QUEUED = 'لا يوجد اتصال بالشبكة — تم حفظ الطلب محلياً للمزامنة لاحقاً';

const shoot = screenshots('sales');

describe('sales screens against the reference backend', () => {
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

  test('a customer added in the register is found by part of the name', async () => {
    const { page } = browser;
    await openSection(page, 'العملاء');
    await page.getByRole('heading', { name: 'سجل العملاء ودليل الاتصال' }).waitFor();

    await page.getByRole('button', { name: 'إضافة عميل جديد' }).click();
    const dialog = page.getByRole('dialog', { name: 'إضافة عميل جديد' });
    await dialog.getByPlaceholder('مثال: مطبعة الشروق / شركة النور').fill('مكتبة الفجر للطباعة');
    await dialog.getByPlaceholder('مثال: 01012345678').fill('01011112222');
    await dialog.getByPlaceholder('مثال: مدينة نصر، القاهرة').fill('المنصورة');
    await dialog.getByRole('button', { name: 'حفظ البيانات' }).click();
    await dialog.waitFor({ state: 'detached' });

    const search = page.getByPlaceholder('🔍 البحث باسم العميل أو رقم الهاتف...');
    await search.fill('الفجر');
    const row = page.getByRole('row').filter({ hasText: 'مكتبة الفجر للطباعة' });
    await row.waitFor();
    assert.match(await row.innerText(), /01011112222[\s\S]*المنصورة[\s\S]*نشط/);
    await shoot(page, 'customers');
    await search.fill('لا أحد بهذا الاسم');
    await page.getByText('لا يوجد عملاء لعرضهم — سجّل عميلاً بزر «إضافة عميل جديد» أو غيّر كلمة البحث').waitFor();

    const stored = (await listOf('/api/v1/customers')).filter((c) => c.name === 'مكتبة الفجر للطباعة');
    assert.equal(stored.length, 1);
  });

  test('an order for a new typed customer with two lines shows the totals the service computed, then is cancelled', async () => {
    const { page } = browser;
    await openSection(page, 'الطلبات والمبيعات');
    await page.getByRole('heading', { name: 'إدارة الطلبات والمبيعات' }).waitFor();
    await page.getByText('لا توجد طلبيات مسجلة حتى الآن').waitFor();

    await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
    const form = page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });
    await form.getByPlaceholder('اسم العميل الجديد بالكامل *').fill('استوديو الندى');
    await form.getByPlaceholder('رقم الهاتف *').fill('01233334444');
    await fillOrderLine(form);
    await form.getByRole('button', { name: '+ إضافة عنصر آخر' }).click();
    const second = form.locator('fieldset').nth(1);
    await fillOrderLine(form, { line: 1, description: 'فينيل استيكر مفرغ', unitPrice: '12.50' });
    await second.getByLabel('الكمية').fill('3');
    await shoot(page, 'order-entry-form');
    await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
    await form.waitFor({ state: 'detached' });

    // 150.00 × 1 + 12.50 × 3, paid in cash.
    const row = page.getByRole('row').filter({ hasText: 'استوديو الندى' });
    await row.waitFor();
    const cells = await row.getByRole('cell').allInnerTexts();
    // The phone shares the customer's cell: number, customer, then the three amounts.
    assert.deepEqual(cells.slice(2, 5), ['187.50 جم', '187.50 جم', '0.00 جم']);
    assert.match(cells[5], /مدفوع بالكامل/);
    await shoot(page, 'orders');

    const [order] = (await listOf('/api/v1/orders')).filter((o) => o.customer_name === 'استوديو الندى');
    assert.equal(order.total_amount_piastres, 18750);
    assert.equal((await listOf('/api/v1/customers')).filter((c) => c.name === 'استوديو الندى').length, 1);

    await row.getByRole('button', { name: '🚫 إلغاء' }).click();
    const cancel = page.getByRole('dialog', { name: `إلغاء الطلب (${order.order_number})` });
    await cancel.getByPlaceholder('مثال: بناءً على طلب العميل / خطأ في المقاسات').fill('  بناءً على طلب العميل');
    await cancel.getByRole('button', { name: 'تأكيد الإلغاء' }).click();
    await page.getByText(`✓ تم إلغاء الطلب ${order.order_number} بنجاح`).waitFor();
    await row.getByText('ملغي', { exact: true }).waitFor();
    assert.equal(await row.getByRole('button', { name: '🚫 إلغاء' }).count(), 0);
    const [after] = (await listOf('/api/v1/orders')).filter((o) => o.id === order.id);
    assert.equal(after.status, 'CANCELLED');
  });

  test('an order is deleted only after the word "حذف" is typed', async () => {
    const { page } = browser;
    const customer = await backend.request('/api/v1/customers', { token, method: 'POST', body: { name: 'مخبز السلام', phone: '01055556666' } });
    const created = await backend.request('/api/v1/orders', {
      token,
      method: 'POST',
      body: {
        customerId: customer.body.data.id,
        paymentMethod: 'DEFERRED',
        items: [{ productType: 'MUG', itemDescription: 'مجات مطبوعة', widthCm: null, heightCm: null, unitPrice: '45.00', quantity: '4' }],
      },
    });
    assert.equal(created.status < 300, true, JSON.stringify(created.body));

    await openSection(page, 'العملاء');
    await openSection(page, 'الطلبات والمبيعات');
    const row = page.getByRole('row').filter({ hasText: 'مخبز السلام' });
    await row.waitFor();
    const orderNumber = (await row.getByRole('cell').first().innerText()).trim();

    await row.getByRole('button', { name: '🗑️ حذف' }).click();
    const dialog = page.getByRole('dialog', { name: `⚠️ حذف الطلب نهائيًا (${orderNumber})` });
    const word = dialog.getByPlaceholder('اكتب كلمة: حذف');
    await word.fill('احذف');
    await dialog.getByRole('button', { name: 'حذف نهائي الآن' }).click();
    await dialog.getByText('⚠ يرجى كتابة كلمة "حذف" للتأكيد النهائي').waitFor();
    assert.equal((await listOf('/api/v1/orders')).filter((o) => o.customer_name === 'مخبز السلام').length, 1);

    await word.fill('حذف ');
    await dialog.getByRole('button', { name: 'حذف نهائي الآن' }).click();
    await dialog.waitFor({ state: 'detached' });
    await page.getByText(/^✓ /).waitFor();
    await row.waitFor({ state: 'detached' });
    assert.equal((await listOf('/api/v1/orders')).filter((o) => o.customer_name === 'مخبز السلام').length, 0);
  });

  test('an order for a new customer taken while the service is down is queued, then delivered once', async () => {
    const { page } = browser;
    await backend.stop();
    try {
      await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
      const form = page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });
      await form.getByPlaceholder('اسم العميل الجديد بالكامل *').fill('ورشة النخيل');
      await form.getByPlaceholder('رقم الهاتف *').fill('01177778888');
      await fillOrderLine(form);
      await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
      await form.getByText(QUEUED).waitFor();
      await shoot(page, 'order-queued');
      await form.waitFor({ state: 'detached' });

      const outbox = await readOutbox(page);
      assert.equal(outbox.length, 1);
      assert.equal(outbox[0].entityType, 'orders');
      assert.match(outbox[0].idempotencyKey, /^IDEM-ORD-\d+-[0-9a-z]{5}$/);
      // The customer carries the key of the registration the form tried, so the push registers it once.
      assert.deepEqual(outbox[0].payload.customer, {
        name: 'ورشة النخيل',
        phone: '01177778888',
        idempotencyKey: outbox[0].payload.customer.idempotencyKey,
      });
      assert.match(outbox[0].payload.customer.idempotencyKey, /^CUS-\d+-[0-9a-z]{5}$/);
      assert.equal(outbox[0].payload.customerId, '');
    } finally {
      await backend.restart();
    }

    await syncUntilDelivered(page, 'the queued order after the service came back');
    assert.equal((await listOf('/api/v1/customers')).filter((c) => c.name === 'ورشة النخيل').length, 1);
    assert.equal((await listOf('/api/v1/orders')).filter((o) => o.customer_name === 'ورشة النخيل').length, 1);

    await page.reload();
    await openSection(page, 'الطلبات والمبيعات');
    await page.getByRole('row').filter({ hasText: 'ورشة النخيل' }).waitFor();
    await page.getByRole('row').filter({ hasText: 'استوديو الندى' }).waitFor();
    await shoot(page, 'orders-after-sync');
  });
  test('a cash order with a typed zero deposit is recorded unpaid, from the form and from the outbox', async () => {
    const { page } = browser;
    await openSection(page, 'الطلبات والمبيعات');
    const placeOrder = async (name, phone, deposit) => {
      await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
      const form = page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });
      await form.getByPlaceholder('اسم العميل الجديد بالكامل *').fill(name);
      await form.getByPlaceholder('رقم الهاتف *').fill(phone);
      await fillOrderLine(form);
      await form.getByLabel('المبلغ المدفوع مقدماً (جم)').fill(deposit);
      await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
      return form;
    };

    await (await placeOrder('مطبعة بلا عربون', '01200000101', '0')).waitFor({ state: 'detached' });
    await backend.stop();
    try {
      const form = await placeOrder('ورشة بلا عربون', '01200000102', '٠');
      await form.getByText(QUEUED).waitFor();
      await form.waitFor({ state: 'detached' });
      const [queued] = (await readOutbox(page)).filter((op) => op.payload.customer?.name === 'ورشة بلا عربون');
      // The field shows Arabic digits as Western ones; the zero goes with the order, not left out.
      assert.equal(queued.payload.paidAmount, '0');
    } finally {
      await backend.restart();
    }
    await syncUntilDelivered(page, 'the queued order with a zero deposit');

    for (const name of ['مطبعة بلا عربون', 'ورشة بلا عربون']) {
      const orders = (await listOf('/api/v1/orders')).filter((o) => o.customer_name === name);
      assert.equal(orders.length, 1, name);
      assert.equal(orders[0].paid_amount_piastres, 0, name);
      assert.equal(orders[0].remaining_amount_piastres, orders[0].total_amount_piastres, name);
      assert.equal(orders[0].payment_status, 'UNPAID', name);
    }
  });
});

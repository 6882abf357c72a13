// A full day at the counter on a 1280×768 screen: a banner priced by the
// square metre, the shop's own receipt, an order that owes money at the
// hand-over, an order taken while the service was out of reach, and the
// new-order shortcuts.
// Set QIMO_E2E_SHOTS to a folder to keep screenshots and the receipt PDFs.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  chooseCustomer,
  launchBrowser,
  makeTempDir,
  openSection,
  printedText,
  removeTempDir,
  screenshots,
  signIn,
  startSignedIn,
  startSyncPass,
} from './harness.mjs';

const VIEWPORT = { width: 1280, height: 768 };
const SEARCH = '🔍 البحث برقم الطلب أو اسم العميل أو رقم الهاتف...';
const shoot = screenshots('counter-round');
const arabicDigits = (text) => text.replace(/\d/g, (d) => String.fromCharCode(0x0660 + Number(d)));
// pdftotext writes Arabic in visual runs with direction marks, splits words at joins and
// turns lam-alef round: texts are compared without marks and blanks, lam-alef as it reads back.
const bare = (text) => text.replace(/[\u200e\u200f\u202a-\u202e\u2066-\u2069\s]/g, '');
const printed = (text, figure) => bare(text).includes(bare(figure).replaceAll('لا', 'ال'));

const SHOP = {
  name: 'مطبعة النور للدعاية',
  address: '12 شارع الجمهورية، المنصورة',
  phones: '01001234567',
  taxNumber: '321654987',
  commercialRegister: '45678',
  receiptFooter: 'البضاعة المطبوعة حسب الطلب لا ترد',
};

/** Closes whatever a test before left open over the screen. */
async function closeOverlays(page) {
  for (let i = 0; i < 2; i += 1) await page.keyboard.press('Escape');
}

async function openOrderForm(page) {
  await closeOverlays(page);
  await openSection(page, 'الطلبات');
  await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
  return page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });
}

/** Every action button of every shown row lies inside the window, and no row is taller than about 64 px. */
async function assertRowsFit(page, who) {
  const rows = page.locator('tbody tr');
  const count = await rows.count();
  assert.ok(count > 0, `${who}: no rows`);
  for (let i = 0; i < count; i += 1) {
    const row = rows.nth(i);
    await row.scrollIntoViewIfNeeded();
    const box = await row.boundingBox();
    assert.ok(box.height <= 66, `${who}: row ${i} is ${box.height}px tall`);
    for (const button of await row.getByRole('button').all()) {
      const place = await button.boundingBox();
      const name = await button.getAttribute('aria-label');
      assert.ok(place.x >= 0 && place.x + place.width <= VIEWPORT.width, `${who}: "${name}" of row ${i} at x=${place.x}`);
    }
  }
}

describe('the counter, round three, at 1280×768', () => {
  let backend;
  let browser;
  let token;
  let page;
  let pdfDir;
  let customer;
  const data = async (path, method = 'GET', body, as = token) => {
    const answer = await backend.request(path, { token: as, method, body });
    assert.ok(answer.body?.success, `${method} ${path}: ${JSON.stringify(answer.body)}`);
    return answer.body.data;
  };

  /** An order taken on account for a mug, walked through its workflow until it is ready. */
  async function readyOrderOwing(price) {
    const order = await data('/api/v1/orders', 'POST', {
      customerId: customer.id,
      paymentMethod: 'DEFERRED',
      items: [{ productType: 'MUG', itemDescription: 'مج مطبوع', widthCm: null, heightCm: null, unitPrice: price, quantity: '1' }],
    });
    const job = await data(`/api/v1/production/jobs/${order.items[0].id}`);
    for (const step of job.steps) {
      await data('/api/v1/production/steps/transition', 'PATCH', {
        productionJobId: job.id,
        stepDefinitionId: step.step_definition_id,
        newStatus: 'COMPLETED',
        notes: '',
      });
    }
    return order;
  }

  before(async () => {
    ({ backend, browser, token } = await startSignedIn({ viewport: VIEWPORT }));
    page = browser.page;
    pdfDir = process.env.QIMO_E2E_SHOTS ?? makeTempDir('qimo-e2e-receipts-');
    await data('/api/v1/products', 'POST', { name: 'فليكس بالمتر المربع', code: 'FLEX-M2', default_unit: 'متر مربع' });
    customer = await data('/api/v1/customers', 'POST', { name: 'شركة الأفق للإعلان', phone: '01012345678' });
    await data('/api/v1/users', 'POST', {
      username: 'cashier_round',
      password: 'pass-1234',
      fullName: 'منى الكاشير',
      roleNames: ['CASHIER'],
    });
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
    if (!process.env.QIMO_E2E_SHOTS && pdfDir) removeTempDir(pdfDir);
  });

  test('the shop profile is kept in "بيانات المحل"', async () => {
    await openSection(page, 'الإعدادات');
    await page.getByRole('tab', { name: /بيانات المحل/ }).click();
    const tab = page.getByRole('form', { name: 'بيانات المحل' });
    const name = tab.getByLabel('اسم المحل *');
    await page.waitForFunction(() => !document.querySelector('input[required]')?.disabled);
    await name.fill(SHOP.name);
    await tab.getByLabel('العنوان').fill(SHOP.address);
    await tab.getByLabel('أرقام الهاتف').fill(SHOP.phones);
    await tab.getByLabel('رقم التسجيل الضريبي').fill(SHOP.taxNumber);
    await tab.getByLabel('السجل التجاري').fill(SHOP.commercialRegister);
    await tab.getByLabel('تذييل الإيصال').fill(SHOP.receiptFooter);
    await shoot(page, 'shop-profile');
    await tab.getByRole('button', { name: 'حفظ بيانات المحل' }).click();
    await tab.getByText('✓ تم حفظ بيانات المحل').waitFor();
    const stored = await data('/api/v1/settings/shop');
    for (const [key, value] of Object.entries(SHOP)) assert.equal(stored[key], value, key);
  });

  test('a banner of 300 × 200 cm at 150 per square metre comes to 900.00 in the estimate, the saved order and the receipt', async () => {
    const form = await openOrderForm(page);
    // The customer is found by a piece of the phone typed in Arabic digits, with what the customer owes.
    await chooseCustomer(form, arabicDigits('2345678'), customer.name);
    const line = form.locator('fieldset').first();
    assert.equal(await line.getByLabel('نوع الخدمة / المنتج').inputValue(), '');
    await line.getByLabel('نوع الخدمة / المنتج').selectOption({ label: 'فليكس بالمتر المربع' });
    await line.getByLabel('الوصف التفصيلي').fill('بانر واجهة فليكس');
    await line.getByLabel('العرض (سم)').fill('300');
    await line.getByLabel('الطول (سم)').fill('200');
    await line.getByLabel('سعر المتر المربع (جم)').fill('150');
    assert.match(await line.getByTestId('line-area').innerText(), /المساحة: 6 م² × 1 قطعة/);
    assert.match(await form.getByTestId('order-estimate').innerText(), /900\.00 جم/);
    await form.getByLabel('يوم التسليم').fill('2026-12-24');
    await form.getByLabel('الساعة (اختياري)').fill('14:30');
    await form.getByLabel('المبلغ المدفوع مقدماً (جم)').fill('300');
    await shoot(page, 'area-form');
    await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
    await form.waitFor({ state: 'detached' });
    await page.getByText(/^✓ تم حفظ الطلب ORD-/).waitFor();

    const [saved] = (await data('/api/v1/orders')).items.filter((o) => o.customer_name === customer.name);
    assert.equal(saved.total_amount_piastres, 90000);
    assert.equal(saved.dueDate, '2026-12-24T14:30');
    const { cashier_name: cashierName } = await data(`/api/v1/orders/${saved.id}`);
    assert.ok(cashierName, 'the order names who took it');
    const row = page.locator('tbody tr').filter({ hasText: saved.order_number });
    assert.match(await row.innerText(), /900\.00 جم/);
    assert.match(await row.innerText(), /التسليم: ٢٤/);

    await page.getByRole('button', { name: 'طباعة الإيصال' }).first().click();
    const sheet = page.getByTestId('receipt-sheet');
    await sheet.waitFor();
    for (const [layout, button] of [
      ['a5', 'A5'],
      ['thermal', 'حراري 80 مم'],
    ]) {
      await page.getByRole('radio', { name: button }).click();
      await page.waitForFunction((value) => document.querySelector('[data-testid="receipt-sheet"]')?.getAttribute('data-layout') === value, layout);
      await shoot(page, `receipt-${layout}`);
      const text = await printedText(page, join(pdfDir, `counter-round-${layout}.pdf`));
      for (const figure of [saved.order_number, '900.00', '300.00', '600.00', '150.00', '²', ...Object.values(SHOP), cashierName]) {
        assert.ok(printed(text, figure), `${layout} receipt lacks ${figure}:\n${text}`);
      }
      assert.ok(printed(text, 'موعد التسليم'), `${layout}: no promised date:\n${text}`);
      // The month's name comes out of the PDF in glyph order, so the day and year are what is read back.
      assert.ok(/24\D{1,40}2026/.test(text), `${layout}: the promised date in Western digits:\n${text}`);
      assert.ok(!/[\u0660-\u0669]/.test(text), `${layout}: Arabic-Indic digits on the receipt:\n${text}`);
      assert.ok(!/1\.000|200\.000/.test(text), `${layout}: trailing zeros in a quantity:\n${text}`);
    }
    await page.getByRole('dialog', { name: 'إيصال الطلب' }).getByRole('button', { name: 'إغلاق' }).click();
    await sheet.waitFor({ state: 'detached' });
  });

  test('a cashier cannot hand over an order that owes money without collecting it', async () => {
    const owing = await readyOrderOwing('157.75');
    const cashierToken = await backend.login('cashier_round', 'pass-1234');
    const refused = await backend.request(`/api/v1/orders/${owing.id}/deliver`, { token: cashierToken, method: 'POST', body: {} });
    assert.equal(refused.status, 403);

    const cashier = await launchBrowser({ viewport: VIEWPORT });
    try {
      const counter = cashier.page;
      await counter.goto(`${backend.url}/`);
      await signIn(counter, 'cashier_round', 'pass-1234');
      await openSection(counter, 'الطلبات');
      await counter.getByTestId('orders-count').waitFor();
      await assertRowsFit(counter, 'cashier');
      const row = counter.locator('tbody tr').filter({ hasText: owing.order_number });
      await row.getByRole('button', { name: 'تسليم' }).click();
      const dialog = counter.getByRole('dialog', { name: 'تحصيل المتبقي وتسليم الطلب' });
      await dialog.waitFor();
      assert.equal(await dialog.getByRole('button', { name: 'تسليم دون تحصيل المتبقي' }).count(), 0);
      assert.equal(await dialog.getByLabel('المبلغ المحصّل (جم) *').inputValue(), '157.75');
      await shoot(counter, 'collect-and-deliver');
      await dialog.getByRole('button', { name: 'تحصيل وتسليم' }).click();
      await counter.getByText(`✓ تم تسليم الطلب ${owing.order_number}`).waitFor();
      const stored = await data(`/api/v1/orders/${owing.id}`);
      assert.equal(stored.status, 'DELIVERED');
      assert.equal(stored.remaining_amount_piastres, 0);
      // A delivered order is not cancelled from its row.
      const delivered = counter.locator('tbody tr').filter({ hasText: owing.order_number });
      await delivered.getByRole('button', { name: 'طباعة الإيصال' }).waitFor();
      assert.equal(await delivered.getByRole('button', { name: '🚫 إلغاء' }).count(), 0);
    } finally {
      await cashier.close();
    }
  });

  test('the admin hands over an order owing money only after confirming the amount', async () => {
    const owing = await readyOrderOwing('40.50');
    await closeOverlays(page);
    await openSection(page, 'الرئيسية');
    await openSection(page, 'الطلبات');
    await page.getByTestId('orders-count').waitFor();
    await assertRowsFit(page, 'admin');
    await shoot(page, 'orders-admin');
    const row = page.locator('tbody tr').filter({ hasText: owing.order_number });
    await row.getByRole('button', { name: 'تسليم' }).click();
    const dialog = page.getByRole('dialog', { name: 'تحصيل المتبقي وتسليم الطلب' });
    await dialog.getByRole('button', { name: 'تسليم دون تحصيل المتبقي' }).click();
    await dialog.getByText('سيُسلَّم الطلب وعليه مبلغ متبقٍ قدره 40.50 جم').waitFor();
    await dialog.getByRole('button', { name: 'تأكيد التسليم مع متبقٍ 40.50 جم' }).click();
    await page.getByText(`✓ تم تسليم الطلب ${owing.order_number}`).waitFor();
    const stored = await data(`/api/v1/orders/${owing.id}`);
    assert.equal(stored.status, 'DELIVERED');
    assert.equal(stored.remaining_amount_piastres, 4050);
  });

  test('an order saved while the service is out of reach is listed, found, printed as temporary and replaced by the real row', async () => {
    await closeOverlays(page);
    await openSection(page, 'الرئيسية');
    await openSection(page, 'الطلبات');
    await page.getByTestId('orders-count').waitFor();
    // The service stops answering the page's calls.
    await page.route('**/api/v1/**', (route) => route.abort('connectionrefused'));
    try {
      await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
      const form = page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });
      await form.getByPlaceholder('اسم العميل الجديد بالكامل *').fill('مكتبة الغد');
      await form.getByPlaceholder('رقم الهاتف *').fill('01155554444');
      const line = form.locator('fieldset').first();
      await line.getByLabel('نوع الخدمة / المنتج').selectOption({ label: 'فليكس بالمتر المربع' });
      await line.getByLabel('الوصف التفصيلي').fill('بانر معرض الكتاب');
      await line.getByLabel('العرض (سم)').fill('100');
      await line.getByLabel('الطول (سم)').fill('50');
      await line.getByLabel('سعر المتر المربع (جم)').fill('200');
      await form.getByLabel('المبلغ المدفوع مقدماً (جم)').fill('40');
      await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
      await form.getByText('لا يوجد اتصال بالشبكة — تم حفظ الطلب محلياً للمزامنة لاحقاً').waitFor();
      await form.waitFor({ state: 'detached' });

      const queued = page.locator('tbody tr[data-queued="true"]').filter({ hasText: 'مكتبة الغد' });
      await queued.waitFor();
      assert.match(await queued.innerText(), /بانتظار المزامنة/);
      assert.match(await queued.innerText(), /100\.00 جم/);
      await page.getByPlaceholder(SEARCH).fill('الغد');
      await page.waitForFunction(() => document.querySelectorAll('tbody tr').length === 1);
      await shoot(page, 'queued-row');
      await queued.getByRole('button', { name: 'طباعة الإيصال' }).click();
      const sheet = page.getByTestId('receipt-sheet');
      await sheet.waitFor();
      const text = await printedText(page, join(pdfDir, 'counter-round-temporary.pdf'));
      for (const figure of ['إيصال مؤقت', 'مكتبة الغد', '100.00', '40.00', '60.00']) {
        assert.ok(printed(text, figure), `temporary receipt lacks ${figure}:\n${text}`);
      }
      await page.getByRole('dialog', { name: 'إيصال الطلب' }).getByRole('button', { name: 'إغلاق' }).click();

      // The pending panel: its deposit, and "إرسال الآن" says the service cannot be reached.
      await page.getByTestId('pending-button').click();
      const panel = page.getByRole('dialog', { name: 'العمليات المعلقة بانتظار المزامنة' });
      assert.match(await panel.getByTestId('pending-deposit').innerText(), /40\.00 جم/);
      await panel.getByRole('button', { name: 'إرسال الآن' }).click();
      await panel.getByText(/تعذر الوصول إلى الخادم/).waitFor();
      await panel.getByRole('button', { name: 'إغلاق' }).first().click();
    } finally {
      await page.unroute('**/api/v1/**');
    }

    // The service is back: the push delivers the order and the row becomes the real one by itself.
    await startSyncPass(page);
    await page.getByPlaceholder(SEARCH).fill('الغد');
    const real = page.locator('tbody tr').filter({ hasText: 'مكتبة الغد' }).filter({ hasText: /ORD-/ });
    await real.waitFor();
    assert.equal(await page.locator('tbody tr[data-queued="true"]').count(), 0);
    const [stored] = (await data('/api/v1/orders')).items.filter((o) => o.customer_name === 'مكتبة الغد');
    assert.equal(stored.total_amount_piastres, 10000);
    assert.equal(stored.paid_amount_piastres, 4000);
    await page.getByPlaceholder(SEARCH).fill('');
  });

  test('a panel whose code cannot be fetched says so in Arabic and offers a retry', async () => {
    const chunk = '**/assets/PendingOperationsPanel*';
    await page.route('**/api/v1/**', (route) => route.abort('connectionrefused'));
    try {
      // An order queued while the service is away makes the pending button appear.
      const form = await openOrderForm(page);
      await chooseCustomer(form, 'الأفق', customer.name);
      const line = form.locator('fieldset').first();
      await line.getByLabel('نوع الخدمة / المنتج').selectOption({ label: 'فليكس بالمتر المربع' });
      await line.getByLabel('الوصف التفصيلي').fill('لافتة صغيرة');
      await line.getByLabel('العرض (سم)').fill('100');
      await line.getByLabel('الطول (سم)').fill('100');
      await line.getByLabel('سعر المتر المربع (جم)').fill('50');
      await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
      await form.waitFor({ state: 'detached' });

      // A fresh page whose panel code cannot be fetched.
      await page.route(chunk, (route) => route.abort('connectionrefused'));
      await page.reload();
      await page.getByTestId('pending-button').click();
      const offline = page.getByTestId('chunk-offline');
      await offline.waitFor();
      assert.match(await offline.innerText(), /لا يوجد اتصال بالخادم/);
      assert.equal(await page.getByText('حدث خطأ غير متوقع بالواجهة').count(), 0);
      await shoot(page, 'chunk-offline');
      await page.unroute(chunk);
      await offline.getByRole('button', { name: 'إعادة المحاولة' }).click();
      await page.getByRole('dialog', { name: 'العمليات المعلقة بانتظار المزامنة' }).waitFor();
      await page.keyboard.press('Escape');
    } finally {
      await page.unroute(chunk);
      await page.unroute('**/api/v1/**');
    }
    await startSyncPass(page);
  });

  test('"طلب جديد" on the dashboard and Alt+N open the form with the focus in its first field', async () => {
    for (const open of ['dashboard', 'shortcut']) {
      await closeOverlays(page);
      await openSection(page, 'الرئيسية');
      if (open === 'dashboard') await page.getByRole('button', { name: 'طلب جديد', exact: true }).click();
      else await page.keyboard.press('Alt+KeyN');
      const form = page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });
      await form.waitFor();
      await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === null && document.activeElement?.id.endsWith('-customer'));
      await page.keyboard.press('Escape');
      await form.waitFor({ state: 'detached' });
    }
    // The first Tab after the menu reaches the screen, not "تسجيل الخروج".
    await openSection(page, 'الرئيسية');
    const menu = page.getByRole('navigation', { name: 'القائمة الرئيسية' }).getByRole('button');
    await menu.last().focus();
    await page.keyboard.press('Tab');
    assert.notEqual(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'تسجيل الخروج');
  });
});

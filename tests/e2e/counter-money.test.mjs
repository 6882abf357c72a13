// Money at the counter on a 1366×768 screen: cancelling a paid order says what
// goes back and how (or keeps the deposit), a cashier is told that such an
// order is the manager's to cancel, and a hand-over takes the whole remainder
// after a part was collected.
// Set QIMO_E2E_SHOTS to a folder to keep the screenshots.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { finishJob, launchBrowser, openSection, screenshots, signIn, startSignedIn } from './harness.mjs';

const VIEWPORT = { width: 1366, height: 768 };
const SEARCH = '🔍 البحث برقم الطلب أو اسم العميل أو رقم الهاتف...';
const REASON = 'مثال: بناءً على طلب العميل / خطأ في المقاسات';
const shoot = screenshots('counter-money');

describe('money at the counter, at 1366×768', () => {
  let backend;
  let browser;
  let token;
  let customer;
  let cashier;
  const data = async (path, method = 'GET', body, as = token) => {
    const answer = await backend.request(path, { token: as, method, body });
    assert.ok(answer.body?.success, `${method} ${path}: ${JSON.stringify(answer.body)}`);
    return answer.body.data;
  };
  const balance = async () => (await data('/api/v1/treasury/actual-balance')).actualBalancePiastres;

  /** A mug order for the customer: paid as `method` says (with an optional deposit). */
  const mugOrder = (price, method, paidAmount) =>
    data('/api/v1/orders', 'POST', {
      customerId: customer.id,
      paymentMethod: method,
      items: [{ productType: 'MUG', itemDescription: 'مج مطبوع', widthCm: null, heightCm: null, unitPrice: price, quantity: '1' }],
      ...(paidAmount ? { paidAmount } : {}),
    });

  /** The orders screen showing only the order's row. */
  async function rowOf(page, order) {
    await openSection(page, 'الرئيسية');
    await openSection(page, 'الطلبات');
    await page.getByPlaceholder(SEARCH).fill(order.order_number);
    const row = page.locator('tbody tr').filter({ hasText: order.order_number });
    await row.waitFor();
    return row;
  }

  before(async () => {
    ({ backend, browser, token } = await startSignedIn({ viewport: VIEWPORT }));
    customer = await data('/api/v1/customers', 'POST', { name: 'مطبعة الشروق', phone: '01099887766' });
    await data('/api/v1/users', 'POST', { username: 'cashier_money', password: 'pass-1234', fullName: 'سارة الكاشير', roleNames: ['CASHIER'] });
    cashier = await launchBrowser({ viewport: VIEWPORT });
    await cashier.page.goto(`${backend.url}/`);
    await signIn(cashier.page, 'cashier_money', 'pass-1234');
  });

  after(async () => {
    await cashier?.close();
    await browser?.close();
    await backend?.dispose();
  });

  test('the cancel dialog names the refund, and the deposit kept stays in the treasury and the month', async () => {
    const { page } = browser;
    const order = await mugOrder('600.00', 'CASH', '250.00');
    const [before, revenueBefore] = [await balance(), (await data('/api/v1/reports/monthly-pnl')).currentMonth.revenuePiastres];

    await (await rowOf(page, order)).getByRole('button', { name: '🚫 إلغاء' }).click();
    const dialog = page.getByRole('dialog', { name: `إلغاء الطلب (${order.order_number})` });
    await dialog.getByText('سيُرد للعميل 250.00 جم نقداً').waitFor();
    await dialog.getByPlaceholder(REASON).fill('عدل العميل عن الطلب');
    await shoot(page, 'cancel-refund');
    await dialog.getByLabel('الاحتفاظ بالمبلغ المدفوع').check();
    await dialog.getByText('لن يُرد شيء للعميل؛ يبقى 250.00 جم إيراداً للمحل').waitFor();
    await shoot(page, 'cancel-keep');
    await dialog.getByRole('button', { name: 'تأكيد الإلغاء' }).click();
    await page.getByText(`✓ تم إلغاء الطلب ${order.order_number} بنجاح`).waitFor();

    const stored = await data(`/api/v1/orders/${order.id}`);
    assert.equal(stored.status, 'CANCELLED');
    assert.equal(stored.paid_amount_piastres, 25000);
    assert.equal(stored.remaining_amount_piastres, 0);
    // 250.00 came in once and stayed; the month's sales lose the 600.00 order but keep its 250.00.
    assert.equal(await balance(), before);
    assert.equal((await data('/api/v1/reports/monthly-pnl')).currentMonth.revenuePiastres, revenueBefore - 60000 + 25000);
  });

  test('a cashier is told a paid order is the manager’s to cancel, and cancels an unpaid one', async () => {
    const { page } = cashier;
    const paid = await mugOrder('80.00', 'VODAFONE_CASH');
    const unpaid = await mugOrder('45.00', 'DEFERRED');
    const cashierToken = await backend.login('cashier_money', 'pass-1234');
    const refused = await backend.request(`/api/v1/orders/${paid.id}/cancel`, { token: cashierToken, method: 'POST', body: { reason: 'x' } });
    assert.equal(refused.status, 403);
    assert.equal(refused.body.error.message, 'إلغاء طلب عليه مبالغ محصلة من صلاحية المدير فقط');

    await (await rowOf(page, paid)).getByRole('button', { name: '🚫 إلغاء' }).click();
    const dialog = page.getByRole('dialog', { name: `إلغاء الطلب (${paid.order_number})` });
    await dialog.getByText('إلغاء طلب عليه مبالغ محصلة من صلاحية المدير فقط').waitFor();
    assert.equal(await dialog.getByRole('button', { name: 'تأكيد الإلغاء' }).count(), 0);
    await shoot(page, 'cancel-cashier');
    await dialog.getByRole('button', { name: 'تراجع' }).click();
    assert.equal((await data(`/api/v1/orders/${paid.id}`)).status, 'IN_PRODUCTION');

    await (await rowOf(page, unpaid)).getByRole('button', { name: '🚫 إلغاء' }).click();
    const other = page.getByRole('dialog', { name: `إلغاء الطلب (${unpaid.order_number})` });
    await other.getByPlaceholder(REASON).fill('خطأ في المقاسات');
    await other.getByRole('button', { name: 'تأكيد الإلغاء' }).click();
    await page.getByText(`✓ تم إلغاء الطلب ${unpaid.order_number} بنجاح`).waitFor();
    assert.equal((await data(`/api/v1/orders/${unpaid.id}`)).status, 'CANCELLED');
  });

  test('"تحصيل وتسليم" takes the whole remainder; a part is collected apart and the row shows what is left', async () => {
    const { page } = cashier;
    const order = await mugOrder('157.75', 'DEFERRED');
    await finishJob(backend, token, order.items[0].id);

    const row = await rowOf(page, order);
    await row.getByRole('button', { name: 'تسليم' }).click();
    const handOver = page.getByRole('dialog', { name: 'تحصيل المتبقي وتسليم الطلب' });
    await handOver.getByLabel('المبلغ المحصّل (جم) *').fill('50');
    await handOver.getByRole('button', { name: 'تحصيل وتسليم' }).click();
    await handOver.getByText(/المبلغ أقل من المتبقي على الطلب \(157\.75 جم\)/).waitFor();
    await shoot(page, 'hand-over-short');
    assert.equal((await data(`/api/v1/orders/${order.id}`)).paid_amount_piastres, 0);
    await handOver.getByRole('button', { name: 'إلغاء' }).click();

    await row.getByRole('button', { name: 'تحصيل' }).click();
    const collect = page.getByRole('dialog', { name: 'تحصيل دفعة' });
    await collect.getByLabel('المبلغ المحصّل (جم) *').fill('50');
    await collect.getByRole('button', { name: 'تأكيد التحصيل' }).click();
    await page.getByText(`✓ تم تحصيل 50.00 جم على الطلب ${order.order_number}`).waitFor();
    await row.getByText('107.75 جم').waitFor();

    await row.getByRole('button', { name: 'تسليم' }).click();
    assert.equal(await handOver.getByLabel('المبلغ المحصّل (جم) *').inputValue(), '107.75');
    await handOver.getByRole('button', { name: 'تحصيل وتسليم' }).click();
    await page.getByText(`✓ تم تسليم الطلب ${order.order_number}`).waitFor();
    const stored = await data(`/api/v1/orders/${order.id}`);
    assert.equal(stored.status, 'DELIVERED');
    assert.equal(stored.paid_amount_piastres, 15775);
    assert.equal(stored.remaining_amount_piastres, 0);
  });
});

// Writes whose answer is lost on the way back. In each trial the service does
// the write but the page never hears of it; the user sees the failure and
// presses again with the same values, as a cashier would. Every trial ends with
// exactly one record and the treasury balance moved once.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ADMIN_USERNAME, Backend, launchBrowser, openSection, readOutbox, signIn, fillOrderLine, STATE_DEADLINE_MS } from './harness.mjs';
import { LostAnswers } from './lostAnswer.mjs';

const QUEUED_TEXT = 'لا يوجد اتصال بالشبكة — تم حفظ الطلب محلياً للمزامنة لاحقاً';

let backend;
let lost;
let browser;
let page;
let token;

before(async () => {
  backend = await Backend.start();
  lost = await LostAnswers.start(backend);
  token = await backend.login();
  await backend.fundTreasury(token);
  browser = await launchBrowser();
  page = browser.page;
  await page.goto(`${lost.url}/`);
  await signIn(page, ADMIN_USERNAME, backend.adminPassword);
});

after(async () => {
  await browser?.close();
  await lost?.close();
  await backend?.dispose();
});

async function balance() {
  const { body } = await backend.request('/api/v1/treasury/actual-balance', { token });
  return body.data.actualBalancePiastres;
}

/** How many rows of a list carry `value` in `field`. */
async function countOf(path, field, value) {
  const { body } = await backend.request(path, { token });
  return body.data.items.filter((row) => row[field] === value).length;
}

const orderForm = () => page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });

async function openOrderForm(name, phone) {
  await openSection(page, 'الطلبات والمبيعات');
  await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
  await orderForm().getByPlaceholder('اسم العميل الجديد بالكامل *').fill(name);
  await orderForm().getByPlaceholder('رقم الهاتف *').fill(phone);
  await fillOrderLine(orderForm());
}

const GET_BACK = 'forward-then-500'; // the service did it; a gateway error came back instead

// Each trial: fill the form, then press once for every lost answer and once more.
const trials = [
  {
    what: 'an expense',
    async fill() {
      await openSection(page, 'الخزينة والسيولة');
      await page.getByLabel('المبلغ المدفوع (جم) *').fill('45.25');
      await page.getByLabel('البيان / ملاحظات الصرف *').fill('فاتورة انترنت بلا رد');
    },
    press: () => page.getByRole('button', { name: 'تسجيل إذن الصرف' }).click(),
    lose: [['POST', '/api/v1/expenses']],
    saved: () => page.getByText('✓ تم تسجيل إذن الصرف وتحديث الرصيد بنجاح').waitFor(),
    records: async () => [await countOf('/api/v1/expenses', 'description', 'فاتورة انترنت بلا رد')],
    moved: -4525,
  },
  {
    what: 'a withdrawal',
    async fill() {
      await openSection(page, 'الخزينة والسيولة');
      await page.getByRole('tab', { name: /سحوبات المالك الشخصية/ }).click();
      await page.getByLabel('المبلغ المسحوب (جم) *').fill('80');
      await page.getByLabel('سبب أو بيان السحب الشخصي *').fill('سحب بلا رد');
    },
    press: () => page.getByRole('button', { name: 'تسجيل السحب الشخصي' }).click(),
    lose: [['POST', '/api/v1/owner-withdrawals']],
    saved: () => page.getByText('✓ تم تسجيل السحب وتحديث الرصيد بنجاح').waitFor(),
    records: async () => [await countOf('/api/v1/owner-withdrawals', 'reason', 'سحب بلا رد')],
    moved: -8000,
  },
  {
    what: 'a manual addition',
    async fill() {
      await openSection(page, 'الخزينة والسيولة');
      await page.getByRole('button', { name: /إضافة فلوس للخزينة يدويًا/ }).click();
      await page.getByRole('dialog').getByLabel('المبلغ المودع (جم) *').fill('300');
      await page.getByRole('dialog').getByLabel('سبب الإضافة (إجباري) *').fill('إيداع بلا رد');
    },
    press: () => page.getByRole('dialog').getByRole('button', { name: 'تأكيد وحفظ الإيداع' }).click(),
    lose: [['POST', '/api/v1/treasury/manual-addition']],
    saved: () => page.getByText('✓ تم إيداع المبلغ بالخزينة وتحديث الرصيد الفعلي بنجاح').waitFor(),
    records: async () => [await countOf('/api/v1/treasury/manual-additions', 'reason', 'إيداع بلا رد')],
    moved: 30000,
  },
  {
    // A lost answer with no connection fault queues the order; a failure that
    // the cashier sees keeps the form open for another press.
    what: 'an order for a new customer',
    fill: () => openOrderForm('عميل بلا رد', '01230000001'),
    press: () => orderForm().getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click(),
    lose: [
      ['POST', '/api/v1/customers', GET_BACK],
      ['POST', '/api/v1/orders', GET_BACK],
    ],
    saved: () => orderForm().waitFor({ state: 'detached' }),
    records: async () => [
      await countOf('/api/v1/customers', 'name', 'عميل بلا رد'),
      await countOf('/api/v1/orders', 'customer_name', 'عميل بلا رد'),
    ],
    moved: 15000, // the default line, paid in cash
  },
];

describe('a lost answer, then the user presses again', () => {
  for (const trial of trials) {
    test(`${trial.what} is recorded once`, { timeout: 60_000 }, async () => {
      const start = await balance();
      await trial.fill();
      for (const [method, path, how] of trial.lose) {
        const taken = lost.loseNext(method, path, how);
        await trial.press();
        await taken;
        await page.getByRole('alert').first().waitFor(); // the user sees it fail
      }
      await trial.press();
      await trial.saved();
      assert.equal(lost.pending, 0, 'every answer named was lost');
      const counts = await trial.records();
      assert.deepEqual(counts, counts.map(() => 1), 'exactly one record');
      assert.equal((await balance()) - start, trial.moved);
    });
  }

  test('a queued order whose customer registration lost its answer makes one customer', { timeout: 60_000 }, async () => {
    const start = await balance();
    await openOrderForm('عميل الطابور', '01230000002');
    const taken = lost.loseNext('POST', '/api/v1/customers');
    await orderForm().getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
    await taken;
    await orderForm().getByText(QUEUED_TEXT).waitFor();
    // The enqueue starts a pass at once; the push registers nobody new.
    for (const deadline = Date.now() + STATE_DEADLINE_MS; (await readOutbox(page)).length > 0; ) {
      assert.ok(Date.now() < deadline, 'the outbox empties');
      await page.waitForTimeout(100);
    }
    assert.equal(await countOf('/api/v1/customers', 'name', 'عميل الطابور'), 1);
    assert.equal(await countOf('/api/v1/orders', 'customer_name', 'عميل الطابور'), 1);
    assert.equal((await balance()) - start, 15000);
  });
});

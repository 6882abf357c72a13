// The counter's day beyond the order itself: a cash shift opened, an order
// with a deposit and the rest collected, the shift closed short and its Z
// report printed; a customer's statement printed; the WhatsApp address of a
// ready order; and a CSV export as Excel reads it.
// Set QIMO_E2E_SHOTS to a folder to keep screenshots and the PDFs.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { makeTempDir, openSection, printedText, removeTempDir, screenshots, startSignedIn } from './harness.mjs';

const SHOTS = process.env.QIMO_E2E_SHOTS;
const shoot = screenshots('shifts');

describe('shifts, statements, WhatsApp and exports against the reference backend', () => {
  let backend;
  let browser;
  let token;
  let pdfDir;

  const call = async (path, method = 'GET', body) => {
    const answer = await backend.request(path, { token, method, body });
    assert.ok(answer.body?.success, `${method} ${path}: ${JSON.stringify(answer.body)}`);
    return answer.body.data;
  };
  const order = (customerId, paymentMethod, unitPrice, paidAmount) =>
    call('/api/v1/orders', 'POST', {
      customerId,
      paymentMethod,
      items: [{ productType: 'BANNER', itemDescription: 'بانر', widthCm: null, heightCm: null, unitPrice, quantity: '1' }],
      ...(paidAmount ? { paidAmount } : {}),
    });
  const printToPdf = (page, name) => printedText(page, join(pdfDir, `${name}.pdf`));

  before(async () => {
    ({ backend, browser, token } = await startSignedIn());
    pdfDir = SHOTS ?? makeTempDir('qimo-e2e-shift-pdf-');
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
    if (!SHOTS && pdfDir) removeTempDir(pdfDir);
  });

  test('a shift closed with a short count prints its Z report with expected, counted and difference', async () => {
    const { page } = browser;
    await openSection(page, 'الطلبات');
    await page.getByRole('button', { name: 'فتح وردية' }).click();
    const openDialog = page.getByRole('dialog', { name: 'فتح وردية جديدة' });
    await openDialog.getByLabel('النقدية الموجودة بالدرج الآن (جم) *').fill('٢٠٠');
    await openDialog.getByRole('button', { name: 'فتح الوردية' }).click();
    await page.getByText(/الوردية رقم 1 مفتوحة/).waitFor();

    // A 300.00 order with 100.00 down, then the other 200.00 collected in cash at the counter.
    const customer = await call('/api/v1/customers', 'POST', { name: 'عميل الوردية', phone: '01011111111' });
    const taken = await order(customer.id, 'CASH', '300.00', '100.00');
    await openSection(page, 'الرئيسية');
    await openSection(page, 'الطلبات');
    const row = page.locator('tbody tr').filter({ hasText: taken.order_number });
    await row.getByRole('button', { name: 'تحصيل' }).click();
    const collect = page.getByRole('dialog', { name: 'تحصيل دفعة' });
    await collect.getByLabel('طريقة الدفع *').selectOption('CASH');
    await collect.getByRole('button', { name: 'تأكيد التحصيل' }).click();
    await page.getByText(`✓ تم تحصيل 200.00 جم على الطلب ${taken.order_number}`).waitFor();
    await page.waitForFunction(() => document.querySelector('[data-testid="shift-expected"]')?.textContent === '500.00 جم');
    await shoot(page, 'open');

    const before = await call('/api/v1/treasury/actual-balance');
    await page.getByRole('button', { name: 'إغلاق الوردية' }).click();
    const closeDialog = page.getByRole('dialog', { name: 'إغلاق الوردية رقم 1' });
    await closeDialog.getByLabel('النقدية المعدودة فعلياً بالدرج (جم) *').fill('490.00');
    await closeDialog.getByRole('button', { name: 'إغلاق وطباعة تقرير Z' }).click();
    const sheet = page.getByTestId('print-sheet');
    await sheet.waitFor();
    await shoot(page, 'z-report');
    for (const layout of ['حراري 80 مم', 'A5']) {
      await page.getByRole('radio', { name: layout }).click();
      const text = await printToPdf(page, `z-report-${layout === 'A5' ? 'a5' : 'thermal'}`);
      for (const figure of ['500.00', '490.00', '200.00', 'عجز']) assert.ok(text.includes(figure), `Z report (${layout}) lacks ${figure}:\n${text}`);
      assert.match(text, /عجز[\s\u200e\u200f\u202a-\u202e]*10\.00/, `Z report (${layout}) lacks the shortage of 10.00:\n${text}`);
      assert.ok(!text.includes('إدارة الطلبات والمبيعات'), 'the screen behind the report was printed');
    }
    const after = await call('/api/v1/treasury/actual-balance');
    assert.equal(after.actualBalancePiastres - before.actualBalancePiastres, -1000);
    await page.getByRole('dialog', { name: 'تقرير Z — تسوية الوردية' }).getByRole('button', { name: 'إغلاق', exact: true }).click();
    await page.getByRole('button', { name: 'فتح وردية' }).waitFor();
  });

  test("a customer's statement with two orders prints with its running balance", async () => {
    const { page } = browser;
    const customer = await call('/api/v1/customers', 'POST', { name: 'مكتبة الكشف', phone: '01022222222' });
    const first = await order(customer.id, 'CASH', '120.00', '20.00');
    const second = await order(customer.id, 'DEFERRED', '80.00');
    await openSection(page, 'العملاء');
    const row = page.locator('tbody tr').filter({ hasText: 'مكتبة الكشف' });
    assert.match(await row.innerText(), /180\.00 جم/);
    await page.getByLabel(/عليه مديونية/).check();
    await row.getByRole('button', { name: 'كشف حساب' }).click();
    const sheet = page.getByTestId('print-sheet');
    await sheet.waitFor();
    await page.getByRole('radio', { name: 'A5' }).click();
    await shoot(page, 'statement');
    const text = await printToPdf(page, 'statement');
    for (const figure of [first.order_number, second.order_number, '120.00', '20.00', '80.00', '100.00', '180.00']) {
      assert.ok(text.includes(figure), `statement lacks ${figure}:\n${text}`);
    }
    await page.getByRole('dialog', { name: 'كشف حساب' }).getByRole('button', { name: 'إغلاق', exact: true }).click();
  });

  test("a ready order's WhatsApp button opens wa.me with the mobile in international form", async () => {
    const { page } = browser;
    const customer = await call('/api/v1/customers', 'POST', { name: 'عميل واتساب', phone: '٠١٠١٢٣٤٥٦٧٨' });
    const ready = await order(customer.id, 'CASH', '150.00', '50.00');
    const item = (await call(`/api/v1/orders/${ready.id}`)).items[0];
    const job = await call(`/api/v1/production/jobs/${item.id}`);
    for (const step of job.steps) {
      await call('/api/v1/production/steps/transition', 'PATCH', {
        productionJobId: job.id,
        stepDefinitionId: step.step_definition_id,
        newStatus: 'COMPLETED',
        notes: '',
      });
    }
    await openSection(page, 'الرئيسية');
    await openSection(page, 'الطلبات');
    const row = page.locator('tbody tr').filter({ hasText: ready.order_number });
    const link = row.getByTestId('whatsapp-link');
    const href = await link.getAttribute('href');
    assert.ok(href.startsWith('https://wa.me/201012345678?text='), href);
    const message = decodeURIComponent(href.split('?text=')[1]);
    assert.ok(message.includes(ready.order_number) && message.includes('100.00') && message.includes('عميل واتساب'), message);
    assert.equal(await link.getAttribute('target'), '_blank');
    await shoot(page, 'whatsapp');
  });

  test('the customers export is UTF-8 with a byte-order mark, Arabic headings and plain amounts', async () => {
    const { page } = browser;
    await openSection(page, 'العملاء');
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: /تصدير Excel/ }).click()]);
    const bytes = readFileSync(await download.path());
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const lines = bytes.toString('utf8').slice(1).split('\r\n');
    assert.equal(lines[0], 'اسم العميل,رقم الهاتف,العنوان,تاريخ التسجيل,الرصيد المستحق (جنيه)');
    assert.ok(lines.some((line) => line.startsWith('مكتبة الكشف,01022222222,') && line.endsWith(',180.00')), lines.join('\n'));
  });
});

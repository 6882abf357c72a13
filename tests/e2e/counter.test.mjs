// The counter's day with a few hundred orders: one order found by its number
// and by a piece of the phone, its receipt printed to PDF in both layouts and
// read back with pdftotext, the remaining amount collected from the row and a
// ready order handed over.
// Set QIMO_E2E_SHOTS to a folder to keep screenshots and the receipt PDFs.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { makeTempDir, openSection, printedText, removeTempDir, startSignedIn } from './harness.mjs';

const SHOTS = process.env.QIMO_E2E_SHOTS;
const ORDER_COUNT = 300;
const SEARCH = '🔍 البحث برقم الطلب أو اسم العميل أو رقم الهاتف...';

/** The orders screen with an empty search, whatever the test before left open. */
async function showOrders(page) {
  await page.keyboard.press('Escape');
  await openSection(page, 'الطلبات');
  await page.getByTestId('orders-count').waitFor();
}

async function shoot(page, name) {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, `counter-${name}.png`) });
}

const pdfPageSize = (file) => {
  const size = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }));
  return size ? [Number(size[1]), Number(size[2])] : null;
};

describe('the counter against the reference backend', () => {
  let backend;
  let browser;
  let token;
  let pdfDir;
  const orders = [];

  const call = async (path, method = 'GET', body) => {
    const answer = await backend.request(path, { token, method, body });
    assert.ok(answer.body?.success, `${method} ${path}: ${JSON.stringify(answer.body)}`);
    return answer.body.data;
  };

  const line = (description, unitPrice, quantity) => ({
    productType: 'MUG',
    itemDescription: description,
    widthCm: 9,
    heightCm: 20,
    unitPrice,
    quantity,
  });

  before(async () => {
    ({ backend, browser, token } = await startSignedIn());
    pdfDir = SHOTS ?? makeTempDir('qimo-e2e-receipts-');
    // A few hundred customers and orders, some paid in full, some with a deposit, some on account.
    for (let start = 0; start < ORDER_COUNT; start += 25) {
      const batch = [];
      for (let i = start; i < Math.min(start + 25, ORDER_COUNT); i += 1) {
        batch.push(
          (async () => {
            const customer = await call('/api/v1/customers', 'POST', { name: `عميل رقم ${i}`, phone: `0102${String(i).padStart(7, '0')}` });
            const body = {
              customerId: customer.id,
              paymentMethod: i % 3 === 2 ? 'DEFERRED' : 'CASH',
              items: [line(`مج مطبوع ${i}`, '150.00', '2.000')],
            };
            if (i % 3 === 1) body.paidAmount = '100';
            orders[i] = await call('/api/v1/orders', 'POST', body);
          })(),
        );
      }
      await Promise.all(batch);
    }
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
    if (!SHOTS && pdfDir) removeTempDir(pdfDir);
  });

  test('one order among a few hundred is found by its number and by a piece of the phone', async () => {
    const { page } = browser;
    await showOrders(page);
    const count = page.getByTestId('orders-count');
    assert.equal(await count.innerText(), `عرض ${ORDER_COUNT} من ${ORDER_COUNT} طلب`);

    const wanted = orders[157];
    const search = page.getByPlaceholder(SEARCH);
    await search.fill(wanted.order_number.toLowerCase());
    await page.waitForFunction((text) => document.querySelector('[data-testid="orders-count"]')?.textContent === text, `عرض 1 من ${ORDER_COUNT} طلب`);
    const rows = page.locator('tbody tr');
    assert.equal(await rows.count(), 1);
    assert.match(await rows.first().innerText(), new RegExp(wanted.order_number));

    await search.fill('00157');
    await page.waitForFunction((text) => document.querySelector('[data-testid="orders-count"]')?.textContent === text, `عرض 1 من ${ORDER_COUNT} طلب`);
    assert.match(await rows.first().innerText(), /01020000157/);
    await shoot(page, 'search');

    await search.fill('');
    await page.getByLabel('تصفية حسب الحالة').selectOption('OWING');
    // Every deposit order owes 200.00 and every order on account 300.00.
    await page.waitForFunction((text) => document.querySelector('[data-testid="orders-count"]')?.textContent === text, `عرض 200 من ${ORDER_COUNT} طلب`);
    await page.getByLabel('تصفية حسب الحالة').selectOption('ALL');
  });

  test("the order's receipt prints to PDF in A5 and on an 80 mm roll with the service's figures", async () => {
    const { page } = browser;
    const wanted = orders[157]; // 157 % 3 = 1: a deposit of 100.00 on 300.00
    await showOrders(page);
    await page.getByPlaceholder(SEARCH).fill(wanted.order_number);
    const row = page.locator('tbody tr').filter({ hasText: wanted.order_number });
    await row.getByRole('button', { name: 'طباعة الإيصال' }).click();
    const sheet = page.getByTestId('receipt-sheet');
    await sheet.waitFor();
    assert.match(await sheet.innerText(), /مج مطبوع 157/);

    for (const [layout, button] of [
      ['a5', 'A5'],
      ['thermal', 'حراري 80 مم'],
    ]) {
      await page.getByRole('radio', { name: button }).click();
      await page.waitForFunction((value) => document.querySelector('[data-testid="receipt-sheet"]')?.getAttribute('data-layout') === value, layout);
      await shoot(page, `receipt-${layout}`);
      const file = join(pdfDir, `counter-receipt-${layout}.pdf`);
      const text = await printedText(page, file);
      for (const figure of [wanted.order_number, '01020000157', '300.00', '100.00', '200.00', '150.00']) {
        assert.ok(text.includes(figure), `${layout} receipt lacks ${figure}:\n${text}`);
      }
      // Two pieces print as "2", not "2.000".
      assert.ok(!text.includes('2.000'), `${layout} receipt prints a quantity with trailing zeros:\n${text}`);
      // The size reads right to left like the rest of the line ("3×2 متر"), so the text holds it in visual order.
      assert.match(text, /20×9/, `${layout} receipt lacks the size:\n${text}`);
      const [width, height] = pdfPageSize(file);
      if (layout === 'a5') {
        assert.ok(Math.abs(width - 419.5) < 2 && Math.abs(height - 595.3) < 2, `A5 page: ${width} x ${height}`);
        assert.equal(execFileSync('pdfinfo', [file], { encoding: 'utf8' }).match(/Pages:\s+(\d+)/)[1], '1');
      } else {
        assert.ok(Math.abs(width - 226.8) < 2, `roll width: ${width}`);
      }
      if (SHOTS) execFileSync('pdftoppm', ['-png', '-r', '110', file, join(SHOTS, `counter-receipt-${layout}-pdf`)]);
    }
    // Nothing of the screen behind it goes onto the paper.
    assert.ok(!execFileSync('pdftotext', ['-layout', join(pdfDir, 'counter-receipt-thermal.pdf'), '-'], { encoding: 'utf8' }).includes('إدارة الطلبات والمبيعات'));
    await page.getByRole('button', { name: 'إغلاق' }).click();
    await sheet.waitFor({ state: 'detached' });
  });

  test('the remaining amount is collected from the row, once', async () => {
    const { page } = browser;
    const wanted = orders[158]; // on account: 300.00 owed
    const before = await call('/api/v1/treasury/actual-balance');
    await showOrders(page);
    await page.getByPlaceholder(SEARCH).fill(wanted.order_number);
    const row = page.locator('tbody tr').filter({ hasText: wanted.order_number });
    await row.getByRole('button', { name: 'تحصيل' }).click();
    const dialog = page.getByRole('dialog', { name: 'تحصيل دفعة' });
    assert.equal(await dialog.getByLabel('المبلغ المحصّل (جم) *').inputValue(), '300.00');
    await dialog.getByLabel('طريقة الدفع *').selectOption('VODAFONE_CASH');
    await shoot(page, 'collect');
    await dialog.getByRole('button', { name: 'تأكيد التحصيل' }).click();
    await page.getByText(`✓ تم تحصيل 300.00 جم على الطلب ${wanted.order_number}`).waitFor();
    await row.getByRole('button', { name: 'تحصيل' }).waitFor({ state: 'detached' });
    assert.match(await row.innerText(), /مدفوع بالكامل/);

    const after = await call('/api/v1/treasury/actual-balance');
    assert.equal(after.actualBalancePiastres - before.actualBalancePiastres, 30000);
    const stored = await call(`/api/v1/orders/${wanted.id}`);
    assert.equal(stored.remaining_amount_piastres, 0);
    assert.equal(stored.payment_status, 'FULLY_PAID');
  });

  test('a ready order is handed over from its row', async () => {
    const { page } = browser;
    const wanted = orders[159];
    const item = (await call(`/api/v1/orders/${wanted.id}`)).items[0];
    const job = await call(`/api/v1/production/jobs/${item.id}`);
    for (const step of job.steps) {
      await call('/api/v1/production/steps/transition', 'PATCH', {
        productionJobId: job.id,
        stepDefinitionId: step.step_definition_id,
        newStatus: 'COMPLETED',
        notes: '',
      });
    }
    // Leaving the section and coming back reads the list anew.
    await openSection(page, 'الرئيسية');
    await showOrders(page);
    await page.getByLabel('تصفية حسب الحالة').selectOption('READY');
    const row = page.locator('tbody tr').filter({ hasText: wanted.order_number });
    await row.getByRole('button', { name: 'تسليم' }).click();
    await page.getByText(`✓ تم تسليم الطلب ${wanted.order_number}`).waitFor();
    assert.equal((await call(`/api/v1/orders/${wanted.id}`)).status, 'DELIVERED');
    await page.getByLabel('تصفية حسب الحالة').selectOption('DELIVERED');
    await page.locator('tbody tr').filter({ hasText: wanted.order_number }).waitFor();
    await shoot(page, 'delivered');
  });

  test("the dashboard shows the shop's production stages and no sample orders", async () => {
    const { page } = browser;
    await page.keyboard.press('Escape');
    await openSection(page, 'الرئيسية');
    const stages = page.getByTestId('production-stages');
    await stages.waitFor();
    assert.ok(!(await stages.innerText()).includes('بيانات توضيحية'));
    assert.ok(!(await page.getByTestId('recent-orders').innerText()).includes('ORD-2026-08-0101'));
    await shoot(page, 'dashboard');
  });
});

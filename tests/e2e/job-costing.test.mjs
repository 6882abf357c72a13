// Job costing as the owner meets it on an empty shop: a product given a recipe
// in the product dialog, an order for it, the board walked to ready with one
// extra use of material, and the order inspector showing what the order cost.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openSection, screenshots, startSignedIn } from './harness.mjs';

const FINISH = 'إنهاء المرحلة ➔';
const shoot = screenshots('job-costing', { fullPage: true });

describe('job costing against the reference backend', () => {
  let backend;
  let browser;
  let token;

  const call = async (path, method = 'GET', body = undefined) => {
    const { status, body: answer } = await backend.request(path, { token, method, body });
    assert.ok(status >= 200 && status < 300, `${path}: ${JSON.stringify(answer)}`);
    return answer.data;
  };

  before(async () => {
    ({ backend, browser, token } = await startSignedIn());
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
  });

  test('recipe → order → board to ready with one extra use → the inspector shows the material cost', async () => {
    const { page } = browser;
    // Paper at 2.50 a sheet; a card takes 1.5 sheets.
    await call('/api/v1/inventory/materials', 'POST', {
      name: 'ورق كوشيه 300 جم',
      unitOfMeasure: 'PIECE',
      latestPurchasePrice: '2.50',
      initialQuantity: 100,
      minimumStockThreshold: 10,
    });
    const workflow = (await call('/api/v1/workflows')).find((w) => w.product_type === 'STICKER');

    await openSection(page, 'المخزون والخامات');
    await page.getByRole('tab', { name: /المنتجات والخدمات/ }).click();
    await page.getByRole('button', { name: /إضافة منتج/ }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('اسم المنتج / الخدمة *').fill('كروت شخصية فاخرة');
    await dialog.getByLabel(/مسار الإنتاج/).selectOption(workflow.id);
    await dialog.getByLabel(/رمز المنتج/).fill('CARD-LUX');
    await dialog.getByRole('button', { name: '+ إضافة خامة' }).click();
    await dialog.getByPlaceholder('1.5').fill('1.5');
    await dialog.getByRole('status').filter({ hasText: '3.75 جم' }).waitFor();
    await shoot(page, 'recipe');
    await dialog.getByRole('button', { name: /حفظ|إضافة/ }).last().click();
    await dialog.waitFor({ state: 'detached' });
    const product = (await call('/api/v1/products')).find((p) => p.code === 'CARD-LUX');
    assert.equal(product.materials.length, 1);
    assert.equal(product.materials[0].quantity, '1.5');

    // 10 cards at 5.00 = 50.00; 15 sheets = 37.50, then 2 sheets of waste = 5.00.
    const customer = await call('/api/v1/customers', 'POST', { name: 'مكتبة التجربة', phone: '01099990077' });
    const order = await call('/api/v1/orders', 'POST', {
      customerId: customer.id,
      paymentMethod: 'CASH',
      items: [{ productType: 'CARD-LUX', itemDescription: 'كروت للتكلفة', widthCm: null, heightCm: null, unitPrice: '5.00', quantity: '10' }],
    });

    await openSection(page, 'ورشة الإنتاج');
    const card = page.getByTestId('job-card').filter({ hasText: 'كروت للتكلفة' });
    await card.waitFor();
    await card.getByRole('button', { name: 'صرف خامة إضافية' }).click();
    const extra = page.getByRole('dialog');
    await extra.getByLabel('الكمية المصروفة *').fill('2');
    await extra.getByLabel('هالك').check();
    await shoot(page, 'extra-material');
    await extra.getByRole('button', { name: 'تسجيل الصرف' }).click();
    await extra.waitFor({ state: 'detached' });

    const total = await card.getByRole('listitem').count();
    for (let done = 0; done < total; done += 1) {
      await card.getByRole('button', { name: FINISH }).click();
      await card.locator('[data-step-state="done"]').nth(done).waitFor();
    }
    const ready = await call(`/api/v1/orders/${order.id}`);
    assert.equal(ready.status, 'READY');

    await openSection(page, 'التقارير');
    await page.getByRole('tab', { name: /فحص ربحية طلبية محددة/ }).click();
    await page.getByLabel('رقم الطلب').selectOption(order.id);
    await page.getByText('42.50 جم').first().waitFor();
    const materials = page.getByRole('table', { name: 'خامات الطلبية' });
    await materials.getByText('ورق كوشيه 300 جم').waitFor();
    assert.match(await materials.innerText(), /17\.000/);
    await shoot(page, 'inspector');
    const figures = await call(`/api/v1/reports/profitability/order/${order.id}`);
    assert.equal(figures.materialCostEgp, '42.50 جم');
    assert.equal(figures.grossProfitEgp, '7.50 جم');
  });
});

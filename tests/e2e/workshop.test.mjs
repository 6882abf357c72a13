// The workshop as a new user meets it, against the reference backend with its
// demo workshop: an order taken at the counter walked through every production
// step until it is ready, a job cancelled as scrap, a material that starts
// below its alert level, and a product added, switched off and on, and deleted.
// Set QIMO_E2E_SHOTS to a folder to keep screenshots of the board and both inventory tabs.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openSection, screenshots, startSignedIn } from './harness.mjs';

const FINISH = 'إنهاء المرحلة ➔';

/** A catalogue product with a workflow, sold by the piece (one priced by m² needs a size). */
const pieceProduct = (products) => products.find((p) => p.workflow_id && p.code && p.default_unit !== 'متر مربع');

const shoot = screenshots('workshop', { fullPage: true });

async function openBoard(page) {
  await openSection(page, 'ورشة الإنتاج');
  await page.getByRole('heading', { name: 'ورشة الإنتاج ومراحل التشغيل' }).waitFor();
}

async function openInventory(page, tab) {
  await openSection(page, 'المخزون والخامات');
  await page.getByRole('tab', { name: /الخامات والمخزون/ }).waitFor();
  if (tab === 'products') await page.getByRole('tab', { name: /المنتجات والخدمات/ }).click();
}

/** The product choices that the order entry form offers its first line. */
async function orderFormProducts(page) {
  await openSection(page, 'الطلبات والمبيعات');
  await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
  const form = page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });
  const names = await form.getByLabel('نوع الخدمة / المنتج').first().locator('option').allInnerTexts();
  await form.getByRole('button', { name: 'إلغاء' }).click();
  await form.waitFor({ state: 'detached' });
  return names.map((name) => name.trim());
}

describe('workshop screens against the reference backend', () => {
  let backend;
  let browser;
  let token;

  const data = async (path) => {
    const { status, body } = await backend.request(path, { token });
    assert.equal(status, 200, JSON.stringify(body));
    return body.data;
  };

  before(async () => {
    ({ backend, browser, token } = await startSignedIn({ demoData: true }));
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
  });

  test('an order taken at the counter is finished step by step until it is ready for delivery', async () => {
    const { page } = browser;
    const products = await data('/api/v1/products');
    const product = pieceProduct(products);
    assert.ok(product, 'the demo catalogue has a product linked to a workflow');
    const description = 'لوحة اختبار الورشة 42×60';

    await openSection(page, 'الطلبات والمبيعات');
    await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
    const form = page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });
    await form.getByPlaceholder('اسم العميل الجديد بالكامل *').fill('معرض الورشة للتجربة');
    await form.getByPlaceholder('رقم الهاتف *').fill('01099990001');
    await form.getByLabel('نوع الخدمة / المنتج').selectOption({ label: product.name });
    await form.getByLabel('الوصف التفصيلي').fill(description);
    await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
    await form.waitFor({ state: 'detached' });
    const order = (await data('/api/v1/orders')).items.find((o) => o.customer_name === 'معرض الورشة للتجربة');
    assert.ok(order);

    await openBoard(page);
    const card = page.getByTestId('job-card').filter({ hasText: description });
    await card.waitFor();
    assert.match(await card.innerText(), new RegExp(order.order_number));
    await shoot(page, 'board');

    const total = await card.getByRole('listitem').count();
    assert.ok(total > 0, 'the job has steps');
    for (let done = 0; done < total; done += 1) {
      assert.equal(await card.locator('[data-step-state="done"]').count(), done);
      await card.getByRole('button', { name: FINISH }).click();
      // The board loads again and shows one more step done.
      await card.locator('[data-step-state="done"]').nth(done).waitFor();
    }
    assert.equal(await card.getByRole('button', { name: FINISH }).count(), 0);
    assert.equal(await card.locator('[data-step-state="done"]').count(), total);

    const after = (await data('/api/v1/orders')).items.find((o) => o.id === order.id);
    assert.equal(after.status, 'READY');
    // The next read of the orders shows it ready: the dashboard's latest orders.
    await openSection(page, 'الرئيسية');
    const row = page.getByRole('row').filter({ hasText: order.order_number });
    await row.getByText('جاهز للتسليم').waitFor();
  });

  test('a job cancelled from the board with its materials written off as scrap leaves the board', async () => {
    const { page } = browser;
    const product = pieceProduct(await data('/api/v1/products'));
    const customer = await backend.request('/api/v1/customers', { token, method: 'POST', body: { name: 'مطعم الإلغاء', phone: '01099990002' } });
    const created = await backend.request('/api/v1/orders', {
      token,
      method: 'POST',
      body: {
        customerId: customer.body.data.id,
        paymentMethod: 'CASH',
        items: [{ productType: product.code, itemDescription: 'منيو للإلغاء من الورشة', widthCm: null, heightCm: null, unitPrice: '20.00', quantity: '5' }],
      },
    });
    assert.ok(created.status < 300, JSON.stringify(created.body));

    await openSection(page, 'الرئيسية');
    await openBoard(page);
    const card = page.getByTestId('job-card').filter({ hasText: 'منيو للإلغاء من الورشة' });
    await card.getByRole('button', { name: '🚫 إلغاء' }).click();
    const orderNumber = (await card.locator('span[dir="ltr"]').innerText()).trim();
    const dialog = page.getByRole('dialog', { name: `إلغاء طلب الورشة (${orderNumber})` });
    assert.equal(await dialog.getByLabel('إرجاع الخامات للمخزون (Return to Stock)').isChecked(), true);
    await dialog.getByLabel('سبب الإلغاء *').fill('تلف الخامة أثناء القص');
    await dialog.getByLabel('اعتبار الخامات فاقدًا / هالكًا (Scrap / Waste)').check();
    await shoot(page, 'cancel-dialog');
    await dialog.getByRole('button', { name: 'تأكيد إلغاء الطلب' }).click();
    await dialog.waitFor({ state: 'detached' });
    // The board keeps its cards while it reloads, so wait for the new ones.
    await card.waitFor({ state: 'detached' });
    assert.equal(await card.count(), 0);

    const orderId = (await data('/api/v1/orders')).items.find((o) => o.order_number === orderNumber).id;
    const [item] = (await data(`/api/v1/orders/${orderId}`)).items;
    const job = await data(`/api/v1/production/jobs/${item.id}`);
    assert.equal(job.status, 'CANCELLED');
  });

  test('a material added below its alert level is flagged low', async () => {
    const { page } = browser;
    await openInventory(page, 'materials');
    await page.getByRole('button', { name: 'إضافة خامة جديدة' }).click();
    const dialog = page.getByRole('dialog', { name: 'إضافة خامة جديدة للكتالوج' });
    await dialog.getByLabel('اسم الخامة / الصنف *').fill('ورق كوشيه 300 جرام');
    await dialog.getByLabel('آخر سعر شراء (جم) *').fill('12.75');
    await dialog.getByLabel('الكمية المستلمة الأولية').fill('4');
    await dialog.getByLabel('حد التنبيه (حد الطلب)').fill('10');
    await dialog.getByLabel('اسم المورد (اختياري)').fill('مطابع الجيزة');
    await dialog.getByRole('button', { name: 'حفظ وإضافة للمخزون' }).click();
    await dialog.waitFor({ state: 'detached' });

    const row = page.getByRole('row').filter({ hasText: 'ورق كوشيه 300 جرام' });
    await row.waitFor();
    assert.deepEqual((await row.getByRole('cell').allInnerTexts()).map((t) => t.trim()), [
      'ورق كوشيه 300 جرام',
      'خامات وألواح',
      'قطعة',
      '4.000 قطعة',
      '12.75 جم',
      '10.000',
      'منخفض بالمخزن',
    ]);
    assert.equal(await row.getAttribute('data-low-stock'), 'true');
    await shoot(page, 'inventory-materials');
  });

  test('a product linked to a workflow is added, leaves the order form when switched off, returns, and is deleted', async () => {
    const { page } = browser;
    const workflows = await data('/api/v1/workflows');
    const workflow = workflows[1] ?? workflows[0];
    await openInventory(page, 'products');

    await page.getByRole('button', { name: 'إضافة منتج/خدمة جديدة' }).click();
    const dialog = page.getByRole('dialog', { name: 'إضافة منتج / خدمة جديدة' });
    await dialog.getByLabel('اسم المنتج / الخدمة *').fill('لافتات نيون مضيئة');
    await dialog.getByLabel('مسار الإنتاج المرتبط بالورشة *').selectOption(workflow.id);
    await dialog.getByLabel('وحدة القياس الافتراضية *').selectOption('متر طولي');
    await dialog.getByRole('button', { name: 'إضافة المنتج' }).click();
    await page.getByText('✓ تم إضافة المنتج الجديد بنجاح').waitFor();
    const row = page.getByRole('row').filter({ hasText: 'لافتات نيون مضيئة' });
    assert.match(await row.innerText(), new RegExp(`⚙ ${workflow.name}[\\s\\S]*متر طولي[\\s\\S]*نشط بالكتالوج`));
    await shoot(page, 'inventory-products');
    assert.ok((await orderFormProducts(page)).includes('لافتات نيون مضيئة'));

    await openInventory(page, 'products');
    await row.getByRole('button', { name: '🚫 تعطيل' }).click();
    await page.getByText('✓ تم تعطيل المنتج "لافتات نيون مضيئة" بنجاح').waitFor();
    await row.getByText('معطل').waitFor();
    assert.ok(!(await orderFormProducts(page)).includes('لافتات نيون مضيئة'));

    await openInventory(page, 'products');
    await row.getByRole('button', { name: '✅ تفعيل' }).click();
    await page.getByText('✓ تم تفعيل المنتج "لافتات نيون مضيئة" بنجاح').waitFor();
    assert.ok((await orderFormProducts(page)).includes('لافتات نيون مضيئة'));

    await openInventory(page, 'products');
    // The question is asked inside the product, never by a browser dialog.
    let browserDialogs = 0;
    page.on('dialog', () => (browserDialogs += 1));
    await row.getByRole('button', { name: '🗑️ حذف' }).click();
    const confirm = page.getByRole('dialog', { name: 'حذف منتج من الكتالوج' });
    await confirm.getByText('هل أنت تأكد من إرادة حذف المنتج "لافتات نيون مضيئة"؟').waitFor();
    await confirm.getByRole('button', { name: 'نعم، احذف المنتج' }).click();
    await page.getByText(/^✓ /).waitFor();
    await row.waitFor({ state: 'detached' });
    assert.equal(browserDialogs, 0);
    const all = await data('/api/v1/products?includeInactive=true');
    assert.equal(all.filter((p) => p.name === 'لافتات نيون مضيئة').length, 0);
  });
});

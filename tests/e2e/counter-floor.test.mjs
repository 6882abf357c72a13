// The counter and the workshop floor at the smallest window the product
// supports (1280×768): what a hurried cashier and a worker meet. The order
// form's estimate and confirmation, a registered phone offered instead of a
// second customer, a catalogue price filling the line, Arabic-keyboard digits,
// the board keeping its place, tables with their actions in view, dialogs
// that close on Escape, and axe-core over every screen and dialog.
// Set QIMO_E2E_SHOTS to a folder to keep screenshots of every screen looked at.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chooseCustomer, chooseKind, fillOrderLine, launchBrowser, openSection, signIn, startSignedIn, WEB_DIR } from './harness.mjs';

const VIEWPORT = { width: 1280, height: 768 };
const SHOTS = process.env.QIMO_E2E_SHOTS;
const AXE_SCRIPT = createRequire(join(WEB_DIR, 'package.json')).resolve('axe-core/axe.min.js');

async function shoot(page, name) {
  if (SHOTS) await page.screenshot({ path: join(SHOTS, `counter-floor-${name}.png`) });
}

/** The axe-core findings on the page as it stands, one line each, with their impact. */
async function axeFindings(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: AXE_SCRIPT });
  // A colour still in transition (a tab just chosen) would be measured half way.
  await page.evaluate(() => Promise.all(document.getAnimations().filter((a) => Number.isFinite(a.effect?.getTiming().iterations)).map((a) => a.finished.catch(() => {}))));
  const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations);
  return violations.map((v) => ({ impact: v.impact, line: `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(' | ')}` }));
}

/** Whether the element's box lies inside the window horizontally and is not hidden by a scroll box. */
async function inView(locator) {
  const box = await locator.boundingBox();
  return box !== null && box.x >= 0 && box.x + box.width <= VIEWPORT.width;
}

const orderForm = (page) => page.getByRole('dialog', { name: 'تسجيل طلبية عميل جديدة' });

async function openOrderForm(page) {
  await openSection(page, 'الطلبات والمبيعات');
  await page.getByRole('button', { name: 'إنشاء طلب جديد' }).click();
  return orderForm(page);
}

/** "01012345678" typed on an Arabic keyboard. */
const arabicDigits = (text) => text.replace(/\d/g, (d) => String.fromCharCode(0x0660 + Number(d)));

describe('the counter and the floor at 1280×768', () => {
  let backend;
  let browser;
  let token;
  let page;

  const data = async (path) => (await backend.request(path, { token })).body.data;

  before(async () => {
    ({ backend, browser, token } = await startSignedIn({ demoData: true, viewport: VIEWPORT }));
    page = browser.page;
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
  });

  test('the order form starts empty, shows an estimate as typed (Arabic digits too) and names the saved order', async () => {
    const form = await openOrderForm(page);
    const line = form.locator('fieldset').first();
    assert.equal(await line.getByLabel('الوصف التفصيلي').inputValue(), '');
    assert.equal(await line.getByLabel('سعر الوحدة (جم)').inputValue(), '');
    assert.match(await line.getByLabel('الوصف التفصيلي').getAttribute('placeholder'), /بانر/);

    await form.getByPlaceholder('اسم العميل الجديد بالكامل *').fill('مكتب التقدير');
    await form.getByPlaceholder('رقم الهاتف *').fill('01099887766');
    // A catalogue product starts the price from its own; this line's price is typed over it.
    await chooseKind(line);
    await line.getByLabel('سعر الوحدة (جم)').fill('');
    await line.getByLabel('الوصف التفصيلي').fill('بانر واجهة');
    await line.getByLabel('العرض (سم)').pressSequentially('٣٠٠');
    await line.getByLabel('الطول (سم)').pressSequentially('۲۰۰');
    await line.getByLabel('سعر الوحدة (جم)').pressSequentially('١٢٫٥٠');
    await line.getByLabel('الكمية').fill('');
    await line.getByLabel('الكمية').pressSequentially('٣');
    assert.equal(await line.getByLabel('العرض (سم)').inputValue(), '300');
    assert.equal(await line.getByLabel('سعر الوحدة (جم)').inputValue(), '12.50');
    const estimate = form.getByTestId('order-estimate');
    assert.match(await estimate.innerText(), /37\.50 جم/);
    await form.getByRole('button', { name: '+ إضافة عنصر آخر' }).click();
    await fillOrderLine(form, { line: 1, description: 'ستيكر', unitPrice: '2.5' });
    assert.match(await estimate.innerText(), /40\.00 جم/);
    await shoot(page, 'order-form');

    await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
    await form.waitFor({ state: 'detached' });
    const notice = page.getByText(/^✓ تم حفظ الطلب ORD-/);
    await notice.waitFor();
    const [saved] = (await data('/api/v1/orders')).items.filter((o) => o.customer_name === 'مكتب التقدير');
    assert.equal(await notice.innerText(), `✓ تم حفظ الطلب ${saved.order_number} بنجاح`);
    assert.equal(saved.total_amount_piastres, 4000);
    const detail = await data(`/api/v1/orders/${saved.id}`);
    assert.equal(detail.items[0].width_cm, 300);
    assert.equal(detail.items[0].height_cm, 200);
  });

  test('a phone that belongs to a registered customer is offered instead of a second registration', async () => {
    const customers = (await data('/api/v1/customers')).items;
    const known = customers.find((c) => c.phone && c.phone.length >= 8);
    const form = await openOrderForm(page);
    await form.getByPlaceholder('اسم العميل الجديد بالكامل *').fill(known.name);
    await form.getByPlaceholder('رقم الهاتف *').pressSequentially(arabicDigits(known.phone));
    await form.getByText(`عميل مسجل بهذا الرقم: ${known.name}، استخدامه؟`).waitFor();
    await fillOrderLine(form);

    // Saving as typed is stopped: the offer stands until it is taken.
    await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
    await form.getByRole('alert').filter({ hasText: 'هذا الرقم مسجل لعميل موجود' }).waitFor();
    await form.getByRole('button', { name: 'استخدام العميل المسجل' }).click();
    assert.match(await form.getByTestId('chosen-customer').innerText(), new RegExp(known.name));
    await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
    await form.waitFor({ state: 'detached' });

    assert.equal((await data('/api/v1/customers')).items.length, customers.length);
  });

  test('a catalogue product with a code and a price fills the order line, and the board shows its name', async () => {
    await openSection(page, 'المخزون والخامات');
    await page.getByRole('tab', { name: /المنتجات والخدمات/ }).click();
    await page.getByRole('button', { name: 'إضافة منتج/خدمة جديدة' }).click();
    const dialog = page.getByRole('dialog', { name: 'إضافة منتج / خدمة جديدة' });
    await dialog.getByLabel('اسم المنتج / الخدمة *').fill('رول أب للتجربة');
    await dialog.getByLabel('رمز المنتج (اختياري)').fill('RU-E2E');
    await dialog.getByLabel('سعر البيع الافتراضي (جم)').pressSequentially('٢٥٠');
    await shoot(page, 'product-form');
    await dialog.getByRole('button', { name: 'إضافة المنتج' }).click();
    await dialog.waitFor({ state: 'detached' });
    const product = (await data('/api/v1/products')).find((p) => p.name === 'رول أب للتجربة');
    assert.equal(product.code, 'RU-E2E');
    assert.equal(product.default_price_piastres, 25000);

    const form = await openOrderForm(page);
    const customer = (await data('/api/v1/customers')).items[0];
    await chooseCustomer(form, customer.name);
    const line = form.locator('fieldset').first();
    await line.getByLabel('نوع الخدمة / المنتج').selectOption({ label: 'رول أب للتجربة' });
    assert.equal(await line.getByLabel('سعر الوحدة (جم)').inputValue(), '250.00');
    await line.getByLabel('الوصف التفصيلي').fill('رول أب مدخل المعرض');
    await form.getByRole('button', { name: 'حفظ وتأكيد الطلب' }).click();
    await form.waitFor({ state: 'detached' });

    await openSection(page, 'ورشة الإنتاج');
    const card = page.getByTestId('job-card').filter({ hasText: 'رول أب مدخل المعرض' });
    await card.scrollIntoViewIfNeeded();
    const badge = card.locator('.badge');
    assert.equal(await badge.innerText(), 'رول أب للتجربة');
    const [badgeBox, buttonBox] = [await badge.boundingBox(), await card.getByRole('button', { name: '🚫 إلغاء' }).boundingBox()];
    const apart =
      badgeBox.x + badgeBox.width <= buttonBox.x || buttonBox.x + buttonBox.width <= badgeBox.x || badgeBox.y + badgeBox.height <= buttonBox.y || buttonBox.y + buttonBox.height <= badgeBox.y;
    assert.ok(apart, 'the badge does not overlap the cancel button');
    // No card of the board shows an id as its badge.
    for (const text of await page.getByTestId('job-card').locator('.badge').allInnerTexts()) {
      assert.doesNotMatch(text, /^[0-9a-f]{8}-[0-9a-f]{4}-/);
    }
  });

  test('finishing a step keeps the worker where they were; finished jobs can be hidden, remembered on this device', async () => {
    await openSection(page, 'ورشة الإنتاج');
    await page.getByTestId('job-card').first().waitFor();
    const main = page.locator('main');
    // A step well down the board, brought to the middle of the window as a worker would scroll to it.
    const finish = page.getByRole('button', { name: 'إنهاء المرحلة ➔' });
    const count = await finish.count();
    assert.ok(count > 3, `steps to finish on the board (${count})`);
    const target = finish.nth(count - 2);
    await target.evaluate((el) => el.scrollIntoView({ block: 'center' }));
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const before = await main.evaluate((el) => el.scrollTop);
    assert.ok(before > 300, `the board was scrolled (${before})`);
    const reloaded = page.waitForResponse((r) => r.url().includes('/api/v1/production/jobs') && r.request().method() === 'GET');
    await target.click();
    await reloaded;
    await page.waitForLoadState('networkidle');
    const afterStep = await main.evaluate((el) => el.scrollTop);
    assert.ok(Math.abs(afterStep - before) < 40, `scroll ${before} → ${afterStep}`);

    const toggle = page.getByRole('checkbox', { name: /إخفاء المنتهية/ });
    const all = await page.getByTestId('job-card').count();
    await toggle.check();
    const shown = await page.getByTestId('job-card').count();
    assert.ok(shown < all, `finished jobs hidden (${all} → ${shown})`);
    await page.reload();
    await page.getByTestId('job-card').first().waitFor().catch(() => {});
    await openSection(page, 'ورشة الإنتاج');
    assert.equal(await page.getByRole('checkbox', { name: /إخفاء المنتهية/ }).isChecked(), true);
    await page.getByRole('checkbox', { name: /إخفاء المنتهية/ }).uncheck();
  });

  test('tables keep their action buttons inside the 1280×768 window', async () => {
    await openSection(page, 'الطلبات والمبيعات');
    const orderRow = page.getByRole('row').nth(1);
    await orderRow.waitFor();
    for (const button of await orderRow.getByRole('button').all()) assert.ok(await inView(button), await button.innerText());

    await openSection(page, 'المخزون والخامات');
    await page.getByRole('tab', { name: /المنتجات والخدمات/ }).click();
    const productRow = page.getByRole('row').nth(1);
    for (const button of await productRow.getByRole('button').all()) assert.ok(await inView(button), await button.innerText());

    await openSection(page, 'الإعدادات والرقابة');
    const userRow = page.locator('tr[data-username]').first();
    await userRow.waitFor();
    for (const button of await userRow.getByRole('button').all()) assert.ok(await inView(button), await button.innerText());
    await shoot(page, 'users');

    // A table that still overflows scrolls from the keyboard: its box takes focus.
    for (const region of await page.locator('[role="region"]').all()) {
      assert.equal(await region.getAttribute('tabindex'), '0');
    }
  });

  test('the customer search reads Arabic-keyboard digits', async () => {
    await openSection(page, 'العملاء');
    const search = page.getByRole('searchbox', { name: 'البحث باسم العميل أو رقم الهاتف' });
    await search.fill('010');
    const western = await page.getByRole('row').count();
    assert.ok(western > 1);
    await search.fill('٠١٠');
    assert.equal(await page.getByRole('row').count(), western);
    assert.equal(await page.getByText('لا يوجد عملاء لعرضهم — سجّل عميلاً بزر «إضافة عميل جديد» أو غيّر كلمة البحث').count(), 0);
    await search.fill('');
  });

  test('required fields speak Arabic, and the customer dialog closes on Escape after a refused save', async () => {
    await openSection(page, 'العملاء');
    await page.getByRole('button', { name: 'إضافة عميل جديد' }).click();
    const dialog = page.getByRole('dialog', { name: 'إضافة عميل جديد' });
    await dialog.getByRole('button', { name: 'حفظ البيانات' }).click();
    const name = dialog.getByPlaceholder('مثال: مطبعة الشروق / شركة النور');
    assert.equal(await name.evaluate((el) => el.validationMessage), 'يرجى ملء هذا الحقل');

    await page.route('**/api/v1/customers', (route) =>
      route.request().method() === 'POST'
        ? route.fulfill({ status: 400, contentType: 'application/json', body: JSON.stringify({ success: false, error: { message: 'رقم الهاتف غير صالح' } }) })
        : route.fallback(),
    );
    await name.fill('عميل مرفوض');
    await dialog.getByPlaceholder('مثال: 01012345678').fill('0');
    await dialog.getByRole('button', { name: 'حفظ البيانات' }).click();
    await dialog.getByRole('alert').filter({ hasText: 'رقم الهاتف غير صالح' }).waitFor();
    await page.unroute('**/api/v1/customers');
    // The pressed button was disabled while saving, so focus may have left the dialog: Escape still closes it.
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  test('a cashier sees no shortcut or button the role cannot use', async () => {
    const cashier = await launchBrowser({ viewport: VIEWPORT });
    try {
      await cashier.page.goto(`${backend.url}/`);
      await signIn(cashier.page, 'cashier', backend.adminPassword);
      await cashier.page.getByTestId('greeting').waitFor();
      assert.equal(await cashier.page.getByRole('button', { name: /إضافة خامة/ }).count(), 0);
      assert.equal(await cashier.page.getByRole('button', { name: /تسجيل مصروف/ }).count(), 0);
      assert.equal(await cashier.page.getByRole('button', { name: /طلب جديد/ }).count(), 1);
      await openSection(cashier.page, 'الطلبات والمبيعات');
      const row = cashier.page.getByRole('row').nth(1);
      await row.waitFor();
      assert.equal(await cashier.page.getByRole('button', { name: '🗑️ حذف' }).count(), 0);
      // The order's own status stands beside its payment.
      assert.ok((await row.locator('[data-status]').count()) >= 1);
    } finally {
      await cashier.close();
    }
  });

  test('axe-core finds nothing serious on any screen or dialog', { timeout: 180_000 }, async (t) => {
    const findings = [];
    const minor = [];
    const keep = (name, found) => {
      for (const { impact, line } of found) (impact === 'serious' || impact === 'critical' ? findings : minor).push(`${name}: ${line}`);
    };
    const check = async (name) => {
      await shoot(page, `axe-${name}`);
      keep(name, await axeFindings(page));
    };
    const dialogOf = async (name, open, title) => {
      await open();
      const dialog = page.getByRole('dialog', { name: title });
      await dialog.waitFor();
      await check(name);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    };

    const login = await launchBrowser({ viewport: VIEWPORT });
    try {
      await login.page.goto(`${backend.url}/`);
      await login.page.getByPlaceholder('أدخل اسم المستخدم').waitFor();
      await login.page.addScriptTag({ path: AXE_SCRIPT });
      keep('login', await axeFindings(login.page));
    } finally {
      await login.close();
    }

    await openSection(page, 'الرئيسية');
    await page.getByTestId('greeting').waitFor();
    await page.waitForLoadState('networkidle');
    await check('dashboard');

    await openSection(page, 'العملاء');
    await page.getByRole('table').waitFor();
    await check('customers');
    await dialogOf('customer-dialog', () => page.getByRole('button', { name: 'إضافة عميل جديد' }).click(), 'إضافة عميل جديد');

    await openSection(page, 'الطلبات والمبيعات');
    await page.getByRole('table').waitFor();
    await check('orders');
    await dialogOf('order-form', () => page.getByRole('button', { name: 'إنشاء طلب جديد' }).click(), 'تسجيل طلبية عميل جديدة');
    const row = page.getByRole('row').filter({ has: page.getByRole('button', { name: '🚫 إلغاء' }) }).first();
    await dialogOf('order-cancel', () => row.getByRole('button', { name: '🚫 إلغاء' }).click(), /^إلغاء الطلب/);
    await dialogOf('order-delete', () => row.getByRole('button', { name: '🗑️ حذف' }).click(), /حذف الطلب نهائيًا/);

    await openSection(page, 'ورشة الإنتاج');
    await page.getByTestId('job-card').first().waitFor();
    await check('production');
    await dialogOf('job-cancel', () => page.getByTestId('job-card').first().getByRole('button', { name: '🚫 إلغاء' }).click(), /^إلغاء طلب الورشة/);

    await openSection(page, 'المخزون والخامات');
    await page.getByRole('table').waitFor();
    await check('materials');
    await dialogOf('material-dialog', () => page.getByRole('button', { name: 'إضافة خامة جديدة' }).click(), 'إضافة خامة جديدة للكتالوج');
    await page.getByRole('tab', { name: /المنتجات والخدمات/ }).click();
    await check('products');
    await dialogOf('product-dialog', () => page.getByRole('button', { name: 'إضافة منتج/خدمة جديدة' }).click(), 'إضافة منتج / خدمة جديدة');

    await openSection(page, 'الخزينة والسيولة');
    await page.getByRole('button', { name: 'إضافة فلوس للخزينة يدويًا' }).waitFor();
    await check('finances');
    for (const [index, tab] of (await page.getByRole('tab').all()).entries()) {
      await tab.click();
      await check(`finances-tab${index + 1}`);
    }
    await dialogOf('addition-dialog', () => page.getByRole('button', { name: 'إضافة فلوس للخزينة يدويًا' }).click(), 'إضافة فلوس للخزينة يدويًا');

    await openSection(page, 'التقارير والأرباح');
    await page.waitForLoadState('networkidle');
    await check('reports');
    for (const [index, tab] of (await page.getByRole('tab').all()).entries()) {
      await tab.click();
      await page.waitForLoadState('networkidle');
      await check(`reports-tab${index + 1}`);
    }

    await openSection(page, 'الإعدادات والرقابة');
    await page.locator('tr[data-username]').first().waitFor();
    await check('admin');
    await dialogOf('user-dialog', () => page.getByRole('button', { name: 'إضافة مستخدم جديد' }).click(), /مستخدم/);
    for (const [index, tab] of (await page.getByRole('tab').all()).entries()) {
      await tab.click();
      await page.waitForLoadState('networkidle');
      await check(`admin-tab${index + 1}`);
    }

    for (const line of minor) t.diagnostic(line);
    assert.deepEqual(findings, []);
  });
});

// Treasury, reports and administration in chromium against the reference
// backend, as a new user would work them. Set QIMO_E2E_SHOTS to a folder to
// keep a screenshot of every screen visited.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { ADMIN_USERNAME, Backend, launchBrowser, openSection, screenshots, signIn, STATE_DEADLINE_MS } from './harness.mjs';


const shot = screenshots('finance', { fullPage: true });

/** A displayed money text ("1250.00 جم", "-30.00 جم") as whole piastres. */
function piastres(text) {
  const match = /-?\d+(?:\.\d+)?/.exec(String(text).replace(/[,\s]/g, ''));
  assert.ok(match, `no amount in "${text}"`);
  return Math.round(Number(match[0]) * 100);
}

function localDate(date) {
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

let backend;
let admin;
let token;

before(async () => {
  backend = await Backend.start();
  token = await backend.login();
  await backend.fundTreasury(token);
  admin = await launchBrowser();
  await admin.page.goto(backend.url);
  await signIn(admin.page, ADMIN_USERNAME, backend.adminPassword);
});

after(async () => {
  await admin?.close();
  await backend?.dispose();
});

/** Creates a customer and an order of one BANNER line over HTTP; returns the order record. */
async function placeOrder(customerName) {
  const customer = await backend.request('/api/v1/customers', {
    token,
    method: 'POST',
    body: { name: customerName, phone: `010${String(Date.now()).slice(-8)}` },
  });
  assert.equal(customer.body?.success, true, JSON.stringify(customer.body));
  const created = await backend.request('/api/v1/orders', {
    token,
    method: 'POST',
    body: {
      customerId: String(customer.body.data.id),
      paymentMethod: 'CASH',
      items: [{ productType: 'BANNER', itemDescription: 'بانر اعلاني 3×2 متر', widthCm: 300, heightCm: 200, unitPrice: '150.00', quantity: '1.000' }],
    },
  });
  assert.equal(created.body?.success, true, JSON.stringify(created.body));
  const orders = await backend.request('/api/v1/orders', { token });
  const order = orders.body.data.items.find((o) => o.customer_name === customerName);
  assert.ok(order, 'the new order is listed');
  return order;
}

describe('treasury', () => {
  it('records an expense, a withdrawal and a manual addition and the balance moves by exactly those amounts', async () => {
    const { page } = admin;
    await openSection(page, 'الخزينة والسيولة');
    const balance = page.getByTestId('actual-balance');
    await balance.waitFor();
    await page.getByRole('button', { name: 'عرض التفاصيل والخصم ▼' }).click();
    const tile = (label) => page.getByText(label, { exact: true }).locator('xpath=following-sibling::p[1]');
    const figures = async () => ({
      balance: piastres(await balance.textContent()),
      expenses: piastres(await tile('المصروفات التشغيلية (−)').textContent()),
      withdrawals: piastres(await tile('مسحوبات المالك الشخصية (−)').textContent()),
      additions: piastres(await tile('إيداعات الخزينة اليدوية (+)').textContent()),
    });
    // A write's notice shows before the reload that follows it ends: wait for the balance to move.
    const figuresAfter = async (previous) => {
      for (const deadline = Date.now() + STATE_DEADLINE_MS; Date.now() < deadline; ) {
        const now = await figures();
        if (now.balance !== previous.balance) return now;
        await page.waitForTimeout(100);
      }
      return figures();
    };
    const start = await figures();
    await shot(page, 'treasury-start');

    await page.getByLabel('المبلغ المدفوع (جم) *').fill('120.50');
    await page.getByLabel('البيان / ملاحظات الصرف *').fill('فاتورة كهرباء شهر أغسطس');
    await page.getByRole('button', { name: 'تسجيل إذن الصرف' }).click();
    await page.getByText('✓ تم تسجيل إذن الصرف وتحديث الرصيد بنجاح').waitFor();
    await page.getByRole('cell', { name: 'فاتورة كهرباء شهر أغسطس' }).waitFor();
    assert.equal(await page.getByLabel('المبلغ المدفوع (جم) *').inputValue(), '120.50');
    // The details stay shown through the reload that follows each write.
    const afterExpense = await figuresAfter(start);
    assert.equal(afterExpense.balance - start.balance, -12050);
    assert.equal(afterExpense.expenses - start.expenses, 12050);
    await shot(page, 'treasury-expense');

    await page.getByRole('tab', { name: /سحوبات المالك الشخصية/ }).click();
    assert.equal(await page.getByLabel('المبلغ المسحوب (جم) *').inputValue(), '120.50');
    await page.getByLabel('المبلغ المسحوب (جم) *').fill('30');
    await page.getByLabel('سبب أو بيان السحب الشخصي *').fill('مسحوبات شخصية لصاحب العمل');
    await page.getByRole('button', { name: 'تسجيل السحب الشخصي' }).click();
    await page.getByText('✓ تم تسجيل السحب وتحديث الرصيد بنجاح').waitFor();
    await page.getByText('موثق بالخزينة').first().waitFor();
    const afterWithdrawal = await figuresAfter(afterExpense);
    assert.equal(afterWithdrawal.balance - afterExpense.balance, -3000);
    assert.equal(afterWithdrawal.withdrawals - afterExpense.withdrawals, 3000);
    await shot(page, 'treasury-withdrawal');

    await page.getByRole('button', { name: /إضافة فلوس للخزينة يدويًا/ }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('المبلغ المودع (جم) *').fill('1000');
    await dialog.getByLabel('سبب الإضافة (إجباري) *').fill('رأس مال إضافي');
    await shot(page, 'treasury-addition-dialog');
    await dialog.getByRole('button', { name: 'تأكيد وحفظ الإيداع' }).click();
    await page.getByText('✓ تم إيداع المبلغ بالخزينة وتحديث الرصيد الفعلي بنجاح').waitFor();
    const afterAddition = await figuresAfter(afterWithdrawal);
    assert.equal(afterAddition.balance - afterWithdrawal.balance, 100000);
    assert.equal(afterAddition.additions - afterWithdrawal.additions, 100000);

    // The opening cash put in before the tests, and this one.
    await page.getByRole('tab', { name: '💵 سجل الإضافات اليدوية للخزينة (2)' }).click();
    await page.getByRole('cell', { name: 'رأس مال إضافي' }).waitFor();
    await shot(page, 'treasury-additions');
  });
});

describe('reports', () => {
  it('reads the reports for each period and inspects one order', async () => {
    const order = await placeOrder('عميل التقارير');
    const { page } = admin;
    const rankingQueries = [];
    const onRequest = (request) => {
      const url = new URL(request.url());
      if (url.pathname === '/api/v1/reports/top-products') rankingQueries.push(url.search);
    };
    page.on('request', onRequest);

    await openSection(page, 'التقارير والأرباح');
    await page.getByText('صافي أرباح النشاط').waitFor();
    await shot(page, 'reports-pnl');

    const today = new Date();
    const threeBack = new Date(today.getFullYear(), today.getMonth() - 3, today.getDate());
    const periods = [
      ['آخر 3 أشهر', localDate(threeBack)],
      ['السنة الحالية كاملة', localDate(new Date(today.getFullYear(), 0, 1))],
      ['هذا الشهر', localDate(new Date(today.getFullYear(), today.getMonth(), 1))],
    ];
    await page.getByRole('tab', { name: '🏆 الأكثر مبيعاً (Top Products)' }).click();
    for (const [button, dateFrom] of periods) {
      await page.getByRole('button', { name: button }).click();
      await page.getByRole('button', { name: button, pressed: true }).waitFor();
      await page.getByText('أعلى 10 منتجات وخدمات من حيث المبيعات والإيراد').waitFor();
      assert.equal(rankingQueries.at(-1), `?dateFrom=${dateFrom}&dateTo=${localDate(today)}&limit=10`);
      await page.getByRole('cell', { name: 'طباعة بانر / فليكس' }).waitFor();
    }
    await shot(page, 'reports-products');

    await page.getByRole('tab', { name: '💵 التسوية والتدفق النقدي (Cash Flow)' }).click();
    await page.getByText('إجمالي المقبوضات المحصلة فعلياً').waitFor();
    await shot(page, 'reports-cashflow');
    await page.getByRole('tab', { name: '⭐ أفضل العملاء (Top Customers)' }).click();
    await page.getByRole('cell', { name: 'عميل التقارير' }).waitFor();
    await shot(page, 'reports-customers');

    await page.getByRole('tab', { name: '🔍 فحص ربحية طلبية محددة' }).click();
    await page.getByLabel('رقم الطلب').selectOption(String(order.id));
    await page.getByRole('heading', { name: order.order_number }).waitFor();
    await page.getByText('مجمل ربح الطلبية').waitFor();
    await page.getByText(`معرف الطلب: ${order.id}`).waitFor();
    await shot(page, 'reports-inspector');
    page.off('request', onRequest);
  });
});

describe('administration', () => {
  it('creates a cashier who sees only the cashier sections, then deactivates the account and the login is refused', async () => {
    const { page } = admin;
    await openSection(page, 'الإعدادات والرقابة');
    await page.getByRole('button', { name: /إضافة مستخدم جديد/ }).click();
    const dialog = page.getByRole('dialog', { name: 'إضافة مستخدم جديد للنظام' });
    await dialog.getByLabel('اسم المستخدم (Username) *').fill('cashier_ahmed');
    await dialog.getByLabel('الاسم بالكامل *').fill('أحمد محمد');
    await dialog.getByLabel('كلمة المرور *', { exact: true }).fill('Cashier-pass-1');
    await dialog.getByLabel('تأكيد كلمة المرور *').fill('Cashier-pass-1');
    await shot(page, 'admin-add-user');
    await dialog.getByRole('button', { name: 'إنشاء المستخدم' }).click();
    await page.getByText('✓ تم إضافة المستخدم بنجاح').waitFor();
    const row = page.locator('tr[data-username="cashier_ahmed"]');
    await row.getByText('كاشير', { exact: true }).waitFor();
    await row.getByText('مفعل').waitFor();
    await shot(page, 'admin-users');

    const cashier = await launchBrowser();
    try {
      await cashier.page.goto(backend.url);
      await signIn(cashier.page, 'cashier_ahmed', 'Cashier-pass-1');
      await cashier.page.getByRole('button', { name: /الطلبات والمبيعات/ }).waitFor();
      for (const hidden of ['الخزينة والسيولة', 'التقارير والأرباح', 'الإعدادات والرقابة', 'ورشة الإنتاج', 'المخزون والخامات']) {
        assert.equal(await cashier.page.getByRole('button', { name: new RegExp(hidden) }).count(), 0, hidden);
      }
      for (const shown of ['الرئيسية', 'العملاء', 'الطلبات والمبيعات']) {
        assert.ok((await cashier.page.getByRole('button', { name: new RegExp(shown) }).count()) >= 1, shown);
      }
      await shot(cashier.page, 'cashier-sidebar');
    } finally {
      await cashier.close();
    }

    await row.getByRole('button', { name: '✏️ تعديل' }).click();
    const edit = page.getByRole('dialog', { name: 'تعديل بيانات المستخدم (cashier_ahmed)' });
    await edit.getByRole('checkbox', { name: 'حساب مفعل ومسموح له بتسجيل الدخول' }).uncheck();
    await edit.getByRole('button', { name: 'حفظ التغييرات' }).click();
    await page.getByText('✓ تم تعديل بيانات المستخدم بنجاح').waitFor();
    await row.getByText('معطل').waitFor();

    const refused = await launchBrowser();
    try {
      await refused.page.goto(backend.url);
      await refused.page.getByPlaceholder('أدخل اسم المستخدم').fill('cashier_ahmed');
      await refused.page.getByPlaceholder('أدخل كلمة المرور').fill('Cashier-pass-1');
      await refused.page.getByRole('button', { name: 'تسجيل الدخول' }).click();
      await refused.page.getByRole('alert').waitFor();
      assert.equal(await refused.page.evaluate(() => localStorage.getItem('qimo_auth_token')), null);
      await shot(refused.page, 'cashier-refused');
    } finally {
      await refused.close();
    }
  });

  it('edits a workflow\'s steps and the new steps show on the workflows tab and in production for a new order', async () => {
    const { page } = admin;
    await openSection(page, 'الإعدادات والرقابة');
    await page.getByRole('tab', { name: '⚙️ مسارات الإنتاج الديناميكية (Workflows)' }).click();
    const card = page.getByTestId('workflow-card').filter({ hasText: 'فئة المنتج: BANNER' });
    await card.getByRole('button', { name: '⚙️ إعداد الخطوات' }).click();
    const editor = page.getByRole('dialog');
    const drafts = editor.getByTestId('step-draft');
    // Keep two steps, rename them, add a packing step at the end.
    while ((await drafts.count()) > 2) await editor.getByRole('button', { name: `حذف المرحلة ${await drafts.count()}` }).click();
    await editor.getByLabel('اسم المرحلة 1').fill('طباعة البانر على الفليكس');
    await editor.getByLabel('دور المرحلة 1').selectOption('WORKER');
    await editor.getByLabel('اسم المرحلة 2').fill('تشطيب وتركيب الحلقات');
    await editor.getByRole('button', { name: '+ إضافة مرحلة جديدة' }).click();
    await editor.getByLabel('اسم المرحلة 3').fill('تغليف وتسليم البانر');
    await editor.getByLabel('دور المرحلة 3').selectOption('CASHIER');
    await shot(page, 'admin-workflow-editor');
    await editor.getByRole('button', { name: 'حفظ مراحل المسار' }).click();
    await page.getByText('✓ تم تحديث مسار التشغيل وخطواته بنجاح').waitFor();

    await page.getByRole('tab', { name: '⚙️ مسارات الإنتاج الديناميكية (Workflows)' }).click();
    await card.getByText('المراحل الحالية (3 مراحل):').waitFor();
    for (const name of ['طباعة البانر على الفليكس', 'تشطيب وتركيب الحلقات', 'تغليف وتسليم البانر']) await card.getByText(name).waitFor();
    await shot(page, 'admin-workflows');

    await placeOrder('عميل المسار الجديد');
    await openSection(page, 'ورشة الإنتاج');
    // The full layout names every step; the compact one only the step in progress.
    const compact = page.getByRole('checkbox', { name: 'عرض مضغوط' });
    if (await compact.isChecked()) await compact.uncheck();
    await page.getByText('تغليف وتسليم البانر').first().waitFor();
    await page.getByTestId('job-card').getByText('طباعة البانر على الفليكس').first().waitFor();
    await shot(page, 'production-new-steps');
  });

  it('outside the desktop shell the update check ends in the red panel with "Browser Environment"', async () => {
    const { page } = admin;
    await openSection(page, 'الإعدادات والرقابة');
    await page.getByRole('tab', { name: '🔄 تحديثات البرنامج' }).click();
    await page.getByRole('button', { name: /تحقق الآن/ }).click();
    const panel = page.getByTestId('update-status');
    await panel.and(page.locator('[data-type="ERROR"]')).waitFor();
    await panel.getByText('Browser Environment', { exact: true }).waitFor();
    assert.equal(await page.getByRole('button', { name: /تحقق الآن/ }).isEnabled(), true);
    await shot(page, 'admin-updates');
  });
});

// The application frame and the dashboard against the reference backend:
// role-filtered sidebars, live and cached figures, and the error page.
// Set QIMO_E2E_SHOTS to a folder to keep screenshots of the dashboard.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ADMIN_USERNAME, Backend, launchBrowser, signIn } from './harness.mjs';

const ALL_ENTRIES = ['الرئيسية', 'العملاء', 'الطلبات والمبيعات', 'ورشة الإنتاج', 'المخزون والخامات', 'الخزينة والسيولة', 'التقارير والأرباح', 'الإعدادات والرقابة'];

async function sidebarLabels(page) {
  const nav = page.getByRole('navigation', { name: 'القائمة الرئيسية' });
  await nav.locator('button').first().waitFor();
  return nav.locator('button').evaluateAll((buttons) => buttons.map((b) => b.querySelector('span > span')?.textContent ?? ''));
}

async function signOut(page) {
  await page.getByRole('button', { name: 'تسجيل الخروج' }).click();
  await page.getByPlaceholder('أدخل اسم المستخدم').waitFor();
}

async function dashboardShown(page) {
  await page.getByTestId('greeting').waitFor();
  // Both charts drawn: the lazily loaded charting module has arrived.
  await page.locator('[data-testid="sales-trend"] .recharts-surface').waitFor();
  await page.locator('[data-testid="production-stages"] .recharts-surface').waitFor();
}

const statValues = (page) => page.getByTestId('stat-value').allTextContents();

describe('frame and dashboard against the reference backend', () => {
  let backend;
  let browser;
  let token;
  let orderNumber;

  before(async () => {
    backend = await Backend.start();
    browser = await launchBrowser({ viewport: { width: 1440, height: 900 } });
    token = await backend.login();
    const customer = await backend.request('/api/v1/customers', { token, method: 'POST', body: { name: 'مكتبة النجاح', phone: '01000000011' } });
    const order = await backend.request('/api/v1/orders', {
      token,
      method: 'POST',
      body: {
        customerId: customer.body.data.id,
        paymentMethod: 'CASH',
        items: [{ productType: 'BANNER', itemDescription: 'بانر 3×2 متر', widthCm: 300, heightCm: 200, unitPrice: '150.00', quantity: '1.000' }],
      },
    });
    assert.equal(order.status < 300, true, JSON.stringify(order.body));
    const created = await backend.request('/api/v1/users', {
      token,
      method: 'POST',
      body: { username: 'cashier1', password: 'Cashier#2026', fullName: 'cashier one', email: '', phone: '', roleNames: ['CASHIER'] },
    });
    assert.equal(created.status < 300, true, JSON.stringify(created.body));
    const orders = await backend.request('/api/v1/orders', { token });
    orderNumber = orders.body.data.items[0].order_number;
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
  });

  test('a cashier sees three entries and the role label; an administrator all eight', async () => {
    const { page } = browser;
    await page.goto(`${backend.url}/`);
    await signIn(page, 'cashier1', 'Cashier#2026');
    assert.deepEqual(await sidebarLabels(page), ['الرئيسية', 'العملاء', 'الطلبات والمبيعات']);
    const box = page.getByTestId('user-box');
    assert.match(await box.textContent(), /cashier one/);
    assert.match(await box.textContent(), /كاشير/);
    assert.doesNotMatch(await box.textContent(), /مشغل النظام/);
    assert.equal((await box.locator('span').first().textContent()).trim(), 'C');
    await signOut(page);

    await signIn(page, ADMIN_USERNAME, backend.adminPassword);
    assert.deepEqual(await sidebarLabels(page), ALL_ENTRIES);
    assert.match(await page.getByTestId('user-box').textContent(), /مدير النظام/);
  });

  test('the dashboard shows the live summary and the latest orders', async () => {
    const { page } = browser;
    await page.reload();
    await dashboardShown(page);
    const summary = (await backend.request('/api/v1/reports/dashboard-summary', { token })).body.data;
    const values = await statValues(page);
    assert.equal(values[1], `${summary.activeOrdersCount} طلبية`);
    assert.equal(values[4], `${summary.totalCustomers} عميل`);
    assert.equal(await page.getByText('وضع العمل بدون اتصال').count(), 0);
    const firstRow = page.getByTestId('recent-orders').locator('tbody tr').first();
    assert.match(await firstRow.textContent(), new RegExp(orderNumber));
    assert.match(await firstRow.textContent(), /150\.00 ج\.م/);
    assert.equal(await page.getByTestId('recent-orders').locator('tbody tr').count(), 1);

    const shots = process.env.QIMO_E2E_SHOTS;
    if (shots) {
      for (const [width, height] of [
        [1280, 768],
        [1440, 900],
      ]) {
        await page.setViewportSize({ width, height });
        await page.waitForTimeout(300);
        await page.screenshot({ path: join(shots, `dashboard-${width}x${height}.png`) });
        // The content area scrolls under a fixed header: take its lower half too.
        await page.locator('main').evaluate((main) => main.scrollTo(0, main.scrollHeight));
        await page.screenshot({ path: join(shots, `dashboard-${width}x${height}-end.png`) });
        await page.locator('main').evaluate((main) => main.scrollTo(0, 0));
      }
    }
  });

  test('with the service stopped the dashboard opened again shows its cached figures, marked offline', async () => {
    const { page } = browser;
    const nav = page.getByRole('navigation', { name: 'القائمة الرئيسية' });
    // The page itself comes from the service here, so open the other screen once while it runs.
    await nav.getByRole('button', { name: /العملاء/ }).click();
    await nav.getByRole('button', { name: /الرئيسية/ }).click();
    await dashboardShown(page);
    const live = await statValues(page);
    await backend.stop();
    try {
      await nav.getByRole('button', { name: /العملاء/ }).click();
      await nav.getByRole('button', { name: /الرئيسية/ }).click();
      await page.getByText('وضع العمل بدون اتصال').waitFor();
      await dashboardShown(page);
      assert.deepEqual(await statValues(page), live);
      assert.match(await page.getByTestId('recent-orders').textContent(), new RegExp(orderNumber));
    } finally {
      await backend.restart();
    }
  });

  test('a screen that fails to render shows the error page, and its button reloads into the app', async () => {
    const { page } = browser;
    // An order whose number is not text cannot be drawn.
    const broken = `${backend.url}/api/v1/orders`;
    await page.route(broken, (route) =>
      route.fulfill({ contentType: 'application/json', body: JSON.stringify({ success: true, data: { items: [{ id: 'x', order_number: { bad: true } }] } }) }),
    );
    await page.reload();
    await page.getByText('حدث خطأ غير متوقع بالواجهة').waitFor();
    assert.match(await page.locator('pre').textContent(), /Error/);
    await page.unroute(broken);
    await page.getByRole('button', { name: '🔄 إعادة تحميل الصفحة وتنشيط النظام' }).click();
    await dashboardShown(page);
    assert.equal(await page.getByText('حدث خطأ غير متوقع بالواجهة').count(), 0);
  });
});

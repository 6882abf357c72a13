// The audit log under administration at 1366×768: an order deleted and an order handed
// over owing money, each with who did it, its number and its amount; the filter by kind;
// and the manager, who sees the log and nothing else of the section.
// Set QIMO_E2E_SHOTS to a folder to keep the screenshots.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, openSection, screenshots, signIn, startSignedIn } from './harness.mjs';

const VIEWPORT = { width: 1366, height: 768 };
const shoot = screenshots('audit-log');
const MANAGER = {
  username: 'manager_sami',
  password: 'Manager-pass-1',
  fullName: 'سامي المدير',
};

describe('the audit log', () => {
  let backend;
  let browser;
  let token;
  let deleted;
  let owing;
  const data = async (path, method = 'GET', body, as = token) => {
    const answer = await backend.request(path, { token: as, method, body });
    assert.ok(answer.body?.success, `${method} ${path}: ${JSON.stringify(answer.body)}`);
    return answer.body.data;
  };
  // A design job has nothing to produce: the order is ready at once.
  const designOrder = (customerId, price, paymentMethod, paidAmount) =>
    data('/api/v1/orders', 'POST', {
      customerId,
      paymentMethod,
      ...(paidAmount ? { paidAmount } : {}),
      items: [
        {
          productType: 'DESIGN',
          itemDescription: 'تصميم شعار',
          widthCm: null,
          heightCm: null,
          unitPrice: price,
          quantity: '1',
        },
      ],
    });

  before(async () => {
    ({ backend, browser, token } = await startSignedIn({ viewport: VIEWPORT }));
    await data('/api/v1/users', 'POST', { ...MANAGER, roleNames: ['MANAGER'] });
    const manager = await backend.login(MANAGER.username, MANAGER.password);
    const customer = await data('/api/v1/customers', 'POST', {
      name: 'مكتبة الرواد',
      phone: '01098765432',
    });
    deleted = await designOrder(customer.id, '150.00', 'DEFERRED');
    await data(`/api/v1/orders/${deleted.id}`, 'DELETE', undefined, manager);
    owing = await designOrder(customer.id, '300.00', 'CASH', '100.00');
    await data(`/api/v1/orders/${owing.id}/deliver`, 'POST', { confirmRemaining: 20000 }, manager);
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
  });

  /** The row of the one event of a kind, once the table shows it. */
  async function rowOf(page, kind) {
    const row = page.locator(`tbody tr[data-kind="${kind}"]`);
    await row.waitFor();
    assert.equal(await row.count(), 1, kind);
    return row;
  }

  async function assertRowSays(page, kind, texts) {
    const row = await rowOf(page, kind);
    const shown = await row.innerText();
    for (const text of texts) assert.ok(shown.includes(text), `${kind} row lacks ${text}: ${shown}`);
  }

  async function assertEventsShown(page) {
    await assertRowSays(page, 'ORDER_DELETED', [
      'حذف طلب نهائياً',
      MANAGER.fullName,
      deleted.order_number,
      '150.00 جم',
      'العميل: مكتبة الرواد',
    ]);
    await assertRowSays(page, 'ORDER_DELIVERED_OWING', ['تسليم طلب بمبلغ متبقٍ', MANAGER.fullName, owing.order_number, '200.00 جم']);
  }

  test('lists the delete and the hand-over owing, and filters by kind', async () => {
    const { page } = browser;
    await openSection(page, 'الإعدادات');
    await page.getByRole('tab', { name: /سجل الرقابة/ }).click();
    await assertEventsShown(page);
    // No code of the service reaches the screen.
    const table = await page.getByRole('region', { name: 'جدول سجل الرقابة' }).innerText();
    assert.doesNotMatch(table, /ORDER_|USER_|CASH_SESSION|Piastres/);
    await shoot(page, 'admin');

    await page.getByLabel('نوع العملية').selectOption({ label: 'حذف طلب نهائياً' });
    await page.getByTestId('audit-count').filter({ hasText: 'المعروض 1 من 1' }).waitFor();
    assert.equal(await page.locator('tbody tr').count(), 1);
    await rowOf(page, 'ORDER_DELETED');
  });

  test('the manager sees the log alone in the section', async () => {
    const manager = await launchBrowser({ viewport: VIEWPORT });
    try {
      await manager.page.goto(`${backend.url}/`);
      await signIn(manager.page, MANAGER.username, MANAGER.password);
      await openSection(manager.page, 'الإعدادات');
      await assertEventsShown(manager.page);
      const tabs = await manager.page.getByRole('tab').allInnerTexts();
      assert.deepEqual(
        tabs.map((tab) => tab.trim()),
        ['🛡️ سجل الرقابة'],
      );
      await shoot(manager.page, 'manager');
    } finally {
      await manager.close();
    }
  });
});

// The workshop floor and the first day, in chromium at 1366×768 against the
// reference backend: the compact board with its late job first, a worker who
// waits for the designer, the worker's dashboard without money, the setup strip
// of an empty shop ticking itself, and no request leaving the machine.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { ADMIN_USERNAME, Backend, launchBrowser, openSection, screenshots, signIn } from './harness.mjs';

const LAPTOP = { width: 1366, height: 768 };
const shoot = screenshots('floor');

/** Every request the page makes, to check that none leaves the machine. */
function recordRequests(page) {
  const hosts = new Set();
  page.on('request', (request) => {
    const url = new URL(request.url());
    if (url.protocol === 'data:' || url.protocol === 'blob:') return;
    hosts.add(url.host);
  });
  return hosts;
}

/** Browser dialogs (alert, confirm) the page raised. */
function recordDialogs(page) {
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  return dialogs;
}

async function signedIn(backend, username, password) {
  const browser = await launchBrowser({ viewport: LAPTOP });
  const hosts = recordRequests(browser.page);
  const dialogs = recordDialogs(browser.page);
  await browser.page.goto(`${backend.url}/`);
  await signIn(browser.page, username, password);
  return { browser, page: browser.page, hosts, dialogs };
}

async function openBoard(page) {
  await openSection(page, 'ورشة الإنتاج');
  await page.getByTestId('job-card').first().waitFor();
}

async function newOrder(backend, token, { dueDate, description }) {
  const product = (await backend.request('/api/v1/products', { token })).body.data.find((p) => p.workflow_id && p.code);
  const customer = await backend.request('/api/v1/customers', { token, method: 'POST', body: { name: 'عميل متأخر', phone: '01099990077' } });
  const made = await backend.request('/api/v1/orders', {
    token,
    method: 'POST',
    body: {
      customerId: customer.body.data.id,
      paymentMethod: 'CASH',
      dueDate,
      items: [{ productType: product.code, itemDescription: description, widthCm: 200, heightCm: 100, unitPrice: '10', quantity: '3' }],
    },
  });
  assert.ok(made.status < 300, JSON.stringify(made.body));
  return made.body.data;
}

describe('the workshop floor of a busy shop', () => {
  let backend;
  let token;
  const staffPassword = 'floor-staff-1';

  before(async () => {
    // Writing the demo shop takes a while on a busy machine: one more try.
    backend = await Backend.start({ demoData: true }).catch(() => Backend.start({ demoData: true }));
    token = await backend.login();
    const worker = await backend.request('/api/v1/users', {
      token,
      method: 'POST',
      body: { username: 'floor_worker', password: staffPassword, fullName: 'عامل الورشة', email: null, phone: null, roleNames: ['WORKER'] },
    });
    assert.equal(worker.status, 201, JSON.stringify(worker.body));
  });

  after(async () => {
    await backend?.dispose();
  });

  test('the compact board shows six cards at 1366×768 and the late job first, marked "متأخر"', async () => {
    const order = await newOrder(backend, token, { dueDate: '2020-01-02', description: 'لافتة متأخرة جداً' });
    const { browser, page, hosts, dialogs } = await signedIn(backend, ADMIN_USERNAME, backend.adminPassword);
    try {
      await openBoard(page);
      const cards = page.getByTestId('job-card');
      const first = cards.first();
      assert.match(await first.innerText(), new RegExp(order.order_number));
      assert.match(await first.innerText(), /متأخر/);
      assert.match(await first.innerText(), /عميل متأخر/);
      assert.match(await first.innerText(), /200×100 سم/);
      const inView = await cards.evaluateAll((nodes) =>
        nodes.filter((node) => {
          const box = node.getBoundingClientRect();
          return box.top >= 0 && box.bottom <= window.innerHeight && box.width > 0;
        }).length,
      );
      assert.ok(inView >= 6, `only ${inView} cards in view`);
      await shoot(page, 'board-compact');
      assert.deepEqual(dialogs, []);
      assert.deepEqual([...hosts], [new URL(backend.url).host]);
    } finally {
      await browser.close();
    }
  });

  test("a worker sees the designer's step waiting for the designer, no dialog, and a dashboard without money or customers", async () => {
    const { browser, page, hosts, dialogs } = await signedIn(backend, 'floor_worker', staffPassword);
    try {
      const cards = page.getByTestId('stat-card');
      await cards.first().waitFor();
      const dashboard = await page.locator('main').innerText();
      for (const word of ['ج.م', 'العملاء النشطون', 'مديونيات', 'الخزينة', 'مبيعات', 'بيانات توضيحية', 'بيانات تجريبية']) {
        assert.ok(!dashboard.includes(word), `the worker's dashboard shows "${word}"`);
      }
      assert.doesNotMatch(dashboard, /\d+\.\d\d جم/);
      await shoot(page, 'worker-dashboard');

      await openBoard(page);
      const waiting = page.getByRole('button', { name: 'بانتظار مصمم' }).first();
      await waiting.waitFor();
      assert.equal(await waiting.isDisabled(), true);
      await waiting.click({ force: true });
      assert.deepEqual(dialogs, []);
      await shoot(page, 'worker-board');
      assert.deepEqual([...hosts], [new URL(backend.url).host]);
    } finally {
      await browser.close();
    }
  });
});

describe('the first day of an empty shop', () => {
  let backend;
  let token;

  before(async () => {
    backend = await Backend.start();
    token = await backend.login();
  });

  after(async () => {
    await backend?.dispose();
  });

  test('the admin sees "خطوات تجهيز المحل", which ticks each step as it is done, and no claim without figures', async () => {
    const { browser, page, hosts, dialogs } = await signedIn(backend, ADMIN_USERNAME, backend.adminPassword);
    try {
      const strip = page.getByTestId('setup-strip');
      await strip.getByRole('heading', { name: 'خطوات تجهيز المحل' }).waitFor();
      const state = async (id) => strip.locator(`[data-setup-item="${id}"]`).getAttribute('data-done');
      for (const id of ['shop', 'cash', 'products', 'materials', 'staff']) assert.equal(await state(id), 'false', id);
      assert.equal(await page.getByText('الإنتاج يعمل بكفاءة عالية').count(), 0);
      assert.equal(await page.getByText('بيانات توضيحية').count(), 0);
      await shoot(page, 'setup-strip');

      const added = await backend.request('/api/v1/treasury/manual-addition', {
        token,
        method: 'POST',
        body: { amount: '500', paymentMethod: 'CASH', reason: 'رصيد افتتاحي' },
      });
      assert.ok(added.status < 300, JSON.stringify(added.body));
      const staff = await backend.request('/api/v1/users', {
        token,
        method: 'POST',
        body: { username: 'first_cashier', password: 'cashier-pass-1', fullName: 'كاشير', email: null, phone: null, roleNames: ['CASHIER'] },
      });
      assert.equal(staff.status, 201, JSON.stringify(staff.body));

      // Back on the dashboard the two steps are ticked.
      await openSection(page, 'العملاء');
      await openSection(page, 'الرئيسية');
      await page.locator('[data-setup-item="cash"][data-done="true"]').waitFor();
      assert.equal(await state('staff'), 'true');
      assert.equal(await state('products'), 'false');

      // Every other screen, too, stays on this machine.
      for (const section of ['العملاء', 'الطلبات والمبيعات', 'ورشة الإنتاج', 'المخزون والخامات', 'الخزينة والسيولة', 'التقارير والأرباح', 'الإعدادات والرقابة']) {
        await openSection(page, section);
        await page.waitForLoadState('networkidle');
      }
      assert.deepEqual(dialogs, []);
      assert.deepEqual([...hosts], [new URL(backend.url).host]);
    } finally {
      await browser.close();
    }
  });
});

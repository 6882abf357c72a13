// Hostile and mistyped input against every write of the reference backend:
// each is refused with an Arabic message, the service stays up, and every read
// answers the same afterwards. Then the client: a service message that carries
// markup is shown as text.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, test } from 'node:test';
import { ADMIN_USERNAME, Backend, launchBrowser, signIn } from './harness.mjs';

const ARABIC = /[\u0600-\u06FF]/;
const SQL = "x' OR '1'='1'; DROP TABLE orders; --";
const BAD_DECIMALS = ['abc', '1,50', '-5', '1e3', '0.0001', '', ' ', 'NaN', '99999999999999999999999', '0x10', '+'];
const UNKNOWN = randomUUID();
const CUSTOMER_ADD = 'إضافة عميل جديد';

// Every read whose answer must not change when a write is refused.
const READS = [
  '/api/v1/customers',
  '/api/v1/orders',
  '/api/v1/products?includeInactive=true',
  '/api/v1/inventory/materials',
  '/api/v1/workflows',
  '/api/v1/expenses',
  '/api/v1/owner-withdrawals',
  '/api/v1/treasury/manual-additions',
  '/api/v1/treasury/actual-balance',
  '/api/v1/users',
];

/**
 * The writes, each with a body that would be accepted. `required` fields are
 * dropped one at a time; `money` and `quantity` fields get invalid decimals;
 * `codes` get SQL-looking text.
 */
function writes(ids) {
  return withPaths(allWrites(ids));
}

function allWrites(ids) {
  const line = { productType: 'BANNER', itemDescription: 'بانر', widthCm: 100, heightCm: 50, unitPrice: '10.00', quantity: '1.000' };
  return [
    { method: 'POST', path: '/api/v1/customers', body: { name: 'عميل', phone: '0100' }, required: ['name', 'phone'] },
    {
      method: 'POST',
      path: '/api/v1/orders',
      body: { customerId: ids.customer, paymentMethod: 'CASH', items: [line] },
      required: ['customerId', 'paymentMethod', 'items'],
      codes: ['paymentMethod'],
      unknownIds: ['customerId'],
    },
    // The lines of an order, checked one field at a time inside the list.
    ...['unitPrice', 'quantity'].map((key) => ({
      method: 'POST',
      path: '/api/v1/orders',
      body: { customerId: ids.customer, paymentMethod: 'CASH', items: [line] },
      lineDecimal: key,
    })),
    { method: 'POST', at: (id) => `/api/v1/orders/${id}/cancel`, id: ids.order, body: { reason: 'سبب' }, required: ['reason'] },
    { method: 'DELETE', at: (id) => `/api/v1/orders/${id}`, id: ids.order },
    {
      method: 'PATCH',
      path: '/api/v1/production/steps/transition',
      body: { productionJobId: ids.job, stepDefinitionId: ids.step, newStatus: 'COMPLETED' },
      required: ['productionJobId', 'stepDefinitionId'],
      codes: ['newStatus'],
      unknownIds: ['productionJobId', 'stepDefinitionId'],
      roles: ['WORKER'],
    },
    { method: 'POST', at: (id) => `/api/v1/production/jobs/${id}/cancel`, id: ids.job, body: { reason: 'سبب' }, roles: ['MANAGER'] },
    {
      method: 'POST',
      path: '/api/v1/inventory/materials',
      body: { name: 'خامة', unitOfMeasure: 'SQM', latestPurchasePrice: '5.00', initialQuantity: '1.000', minimumStockThreshold: '1.000' },
      required: ['name'],
      money: ['latestPurchasePrice'],
      quantity: ['initialQuantity', 'minimumStockThreshold'],
      codes: ['unitOfMeasure'],
    },
    {
      method: 'POST',
      path: '/api/v1/products',
      body: { name: 'منتج', default_unit: 'PIECE', workflow_id: ids.workflow },
      required: ['name'],
      codes: ['default_unit'],
      unknownIds: ['workflow_id'],
    },
    { method: 'PATCH', at: (id) => `/api/v1/products/${id}`, id: ids.product, body: { name: 'منتج', is_active: true }, codes: ['default_unit'] },
    { method: 'DELETE', at: (id) => `/api/v1/products/${id}`, id: ids.product },
    {
      method: 'PATCH',
      at: (id) => `/api/v1/workflows/${id}`,
      id: ids.workflow,
      body: { name: 'مسار', steps: [{ stepName: 'طباعة', requiredRole: 'WORKER' }] },
      required: ['name', 'steps'],
    },
    {
      method: 'POST',
      path: '/api/v1/expenses',
      body: { expenseType: 'FIXED', category: 'إيجار', amount: '10.00', paymentMethod: 'CASH', description: 'بيان' },
      required: ['expenseType', 'category', 'amount', 'paymentMethod', 'description'],
      money: ['amount'],
      codes: ['expenseType', 'paymentMethod'],
    },
    {
      method: 'POST',
      path: '/api/v1/owner-withdrawals',
      body: { amount: '10.00', paymentMethod: 'CASH', reason: 'سحب' },
      required: ['amount', 'paymentMethod', 'reason'],
      money: ['amount'],
      codes: ['paymentMethod'],
    },
    {
      method: 'POST',
      path: '/api/v1/treasury/manual-addition',
      body: { amount: '10.00', paymentMethod: 'CASH', reason: 'إيداع' },
      required: ['amount', 'paymentMethod', 'reason'],
      money: ['amount'],
      codes: ['paymentMethod'],
    },
    {
      method: 'POST',
      path: '/api/v1/users',
      body: { username: 'new.user', password: 'secret123', fullName: 'مستخدم', roleNames: ['WORKER'] },
      required: ['username', 'password', 'fullName', 'roleNames'],
    },
    { method: 'PATCH', at: (id) => `/api/v1/users/${id}`, id: ids.worker, body: { fullName: 'اسم', is_active: true } },
    { method: 'PATCH', at: (id) => `/api/v1/users/${id}/password`, id: ids.worker, body: { newPassword: 'secret456' }, required: ['newPassword'] },
    // clientId only names the caller; a push answers each operation on its own (below).
    { method: 'POST', path: '/api/v1/sync/pull', body: { clientId: 'CLIENT-WEB-APP', lastSyncCursor: null, limit: 100 }, typed: ['lastSyncCursor', 'limit'], codes: ['lastSyncCursor', 'limit'], anyRole: true },
    { method: 'POST', path: '/api/v1/sync/push', body: { clientId: 'CLIENT-WEB-APP', operations: [] }, typed: ['operations'], required: ['operations'], anyRole: true },
  ];
}

// A write addressed by an id in its path names it by `at(id)` and `id`.
const withPaths = (list) => list.map((write) => (write.at ? { ...write, path: write.at(write.id) } : write));

const without = (body, key) => Object.fromEntries(Object.entries(body).filter(([name]) => name !== key));

/** The cases of one write: [label, path, raw body text or undefined, token key]. */
function casesOf(write) {
  const cases = [];
  const json = (label, body, path = write.path) => cases.push({ label, path, text: JSON.stringify(body) });
  if (write.body) {
    cases.push({ label: 'malformed JSON', path: write.path, text: '{"name": "عميل", ' });
    cases.push({ label: 'a list instead of an object', path: write.path, text: '[1, 2]' });
    cases.push({ label: 'a bare text', path: write.path, text: '"text"' });
    cases.push({ label: 'a body larger than the service takes', path: write.path, text: JSON.stringify({ ...write.body, name: 'x'.repeat(9 * 1024 * 1024) }) });
    for (const key of write.required ?? []) json(`without ${key}`, without(write.body, key));
    for (const key of write.typed ?? Object.keys(write.body)) {
      json(`${key} as an object`, { ...write.body, [key]: { $ne: 1 } });
      if (!Array.isArray(write.body[key]) && write.body[key] !== true) json(`${key} as a list`, { ...write.body, [key]: [[SQL]] });
    }
    for (const key of write.required ?? []) {
      if (typeof write.body[key] === 'string') json(`${key} as a long text`, { ...write.body, [key]: 'x'.repeat(100_000) });
    }
    for (const key of write.codes ?? []) json(`${key} as SQL-looking text`, { ...write.body, [key]: SQL });
    for (const key of write.unknownIds ?? []) json(`${key} unknown`, { ...write.body, [key]: UNKNOWN });
    for (const key of write.unknownIds ?? []) json(`${key} as SQL-looking text`, { ...write.body, [key]: SQL });
    for (const key of [...(write.money ?? []), ...(write.quantity ?? [])]) {
      for (const value of BAD_DECIMALS) json(`${key} = ${JSON.stringify(value)}`, { ...write.body, [key]: value });
    }
    if (write.lineDecimal) {
      for (const value of BAD_DECIMALS) {
        const items = [{ ...write.body.items[0], [write.lineDecimal]: value }];
        json(`items[0].${write.lineDecimal} = ${JSON.stringify(value)}`, { ...write.body, items });
      }
    }
  }
  if (write.at) {
    const text = write.body ? JSON.stringify(write.body) : undefined;
    cases.push({ label: 'unknown id', path: write.at(UNKNOWN), text });
    cases.push({ label: 'SQL-looking id', path: write.at(encodeURIComponent(SQL)), text });
  }
  return cases;
}

describe('bad input against the reference backend', () => {
  let backend;
  let admin;
  const tokens = {};
  let ids;

  const send = async (method, path, { token, text } = {}) => {
    const headers = {};
    if (text !== undefined) headers['Content-Type'] = 'application/json';
    if (token) headers.Authorization = `Bearer ${token}`;
    const response = await fetch(`${backend.url}${path}`, { method, headers, body: text });
    const body = await response.text();
    let parsed = null;
    try {
      parsed = JSON.parse(body);
    } catch {
      // left null: a refusal must be JSON
    }
    return { status: response.status, body: parsed, raw: body };
  };

  const snapshot = async () => Promise.all(READS.map(async (path) => [path, (await backend.request(path, { token: admin })).body]));

  /** Asserts a refusal: non-2xx, success false, an Arabic error.message. */
  function assertRefused(answer, what) {
    assert.ok(answer.status >= 400 && answer.status < 500, `${what}: status ${answer.status} ${answer.raw.slice(0, 200)}`);
    assert.equal(answer.body?.success, false, `${what}: ${answer.raw.slice(0, 200)}`);
    assert.match(String(answer.body?.error?.message ?? ''), ARABIC, `${what}: ${answer.raw.slice(0, 200)}`);
  }

  before(async () => {
    backend = await Backend.start({ demoData: true });
    admin = await backend.login();
    const first = async (path) => (await backend.request(path, { token: admin })).body.data;
    const customers = (await first('/api/v1/customers')).items;
    const orders = (await first('/api/v1/orders')).items;
    const products = await first('/api/v1/products?includeInactive=true');
    const workflows = await first('/api/v1/workflows');
    const order = orders.find((o) => o.status === 'IN_PRODUCTION') ?? orders[0];
    const detail = (await backend.request(`/api/v1/orders/${order.id}`, { token: admin })).body.data;
    const jobId = detail.items.find((item) => item.production_job_id)?.production_job_id;
    const job = (await backend.request(`/api/v1/production/jobs/${jobId}`, { token: admin })).body.data;
    const workflowList = Array.isArray(workflows) ? workflows : workflows.items;
    const productList = Array.isArray(products) ? products : products.items;

    for (const role of ['WORKER', 'CASHIER', 'GONE', 'RESET']) {
      const username = `${role.toLowerCase()}.tester`;
      const created = await backend.request('/api/v1/users', {
        token: admin,
        method: 'POST',
        body: { username, password: 'secret123', fullName: `مختبر ${role}`, roleNames: [role === 'CASHIER' ? 'CASHIER' : 'WORKER'] },
      });
      assert.equal(created.status < 300, true, JSON.stringify(created.body));
      tokens[role] = await backend.login(username, 'secret123');
      tokens[`${role}-id`] = created.body.data.id;
    }
    // A session ended by deactivating its user, and one ended by a password reset.
    await backend.request(`/api/v1/users/${tokens['GONE-id']}`, { token: admin, method: 'PATCH', body: { is_active: false } });
    await backend.request(`/api/v1/users/${tokens['RESET-id']}/password`, { token: admin, method: 'PATCH', body: { newPassword: 'other456' } });

    ids = {
      customer: customers[0].id,
      order: order.id,
      job: jobId,
      step: job.steps?.[0]?.step_definition_id ?? job.current_step_id ?? UNKNOWN,
      product: productList[0].id,
      workflow: workflowList[0].id,
      worker: tokens['WORKER-id'],
    };
  });

  after(async () => {
    await backend?.dispose();
  });

  test('every write refuses bad bodies, unknown ids and SQL-looking text, and changes nothing', async () => {
    const before = await snapshot();
    const accepted = [];
    for (const write of writes(ids)) {
      for (const { label, path, text } of casesOf(write)) {
        const answer = await send(write.method, path, { token: admin, text });
        try {
          assertRefused(answer, `${write.method} ${path.slice(0, 80)} (${label})`);
        } catch (error) {
          accepted.push(error.message.slice(0, 160));
        }
      }
    }
    assert.deepEqual(accepted, []);
    assert.ok(backend.running, 'the service is still running');
    assert.deepEqual(await snapshot(), before);
  });

  test('SQL-looking text in a free-text field is stored as typed and touches nothing else', async () => {
    const before = await snapshot();
    const created = await backend.request('/api/v1/customers', { token: admin, method: 'POST', body: { name: SQL, phone: `${SQL}--` } });
    assert.equal(created.status < 300, true, JSON.stringify(created.body));
    const after = await snapshot();
    const customers = (snap) => snap.find(([path]) => path === '/api/v1/customers')[1].data.items;
    assert.deepEqual(
      customers(after).filter((c) => c.name === SQL).map((c) => c.phone),
      [`${SQL}--`],
    );
    assert.deepEqual(after.filter(([path]) => path !== '/api/v1/customers'), before.filter(([path]) => path !== '/api/v1/customers'));
    assert.equal(customers(after).length, customers(before).length + 1);
  });

  test('missing, forged and ended sessions and wrong roles are refused on every write', async () => {
    const before = await snapshot();
    const forged = admin.slice(0, -1) + (admin.endsWith('0') ? '1' : '0');
    const sessions = [
      ['no token', null],
      ['a forged token', forged],
      ['a random token', 'f'.repeat(64)],
      ['an oversized token', 'a'.repeat(100_000)], // refused before any route: 400
      ['the token of a deactivated user', tokens.GONE],
      ['a token ended by a password reset', tokens.RESET],
    ];
    for (const write of writes(ids)) {
      const text = write.body ? JSON.stringify(write.body) : undefined;
      for (const [label, token] of sessions) {
        const answer = await send(write.method, write.path, { token, text });
        assertRefused(answer, `${write.method} ${write.path} with ${label}`);
        if (label !== 'an oversized token') assert.equal(answer.status, 401, `${write.method} ${write.path} with ${label}`);
      }
      if (write.anyRole) continue;
      const outsider = write.roles?.includes('WORKER') ? tokens.CASHIER : tokens.WORKER;
      const answer = await send(write.method, write.path, { token: outsider, text });
      assertRefused(answer, `${write.method} ${write.path} with a role that may not`);
      assert.equal(answer.status, 403);
    }
    assert.deepEqual(await snapshot(), before);
  });

  test('a push of broken operations is answered per operation and stores nothing', async () => {
    const before = await snapshot();
    const broken = [
      'not an object',
      { operationId: 'a', entityType: 'orders', action: 'INSERT', payload: {} },
      { operationId: 'b', idempotencyKey: 'IDEM-BAD-1', entityType: 'orders', action: 'INSERT', payload: { customerId: UNKNOWN, paymentMethod: 'CASH', items: [] } },
      { operationId: 'c', idempotencyKey: 'IDEM-BAD-2', entityType: 'orders', action: 'DROP', payload: {} },
      { operationId: 'd', idempotencyKey: 'IDEM-BAD-3', entityType: SQL, action: 'INSERT', payload: {} },
      { operationId: 'e', idempotencyKey: 'x'.repeat(500), entityType: 'orders', action: 'INSERT', payload: {} },
      {
        operationId: 'f',
        idempotencyKey: 'IDEM-BAD-4',
        entityType: 'orders',
        action: 'INSERT',
        payload: { customerId: ids.customer, paymentMethod: 'CASH', items: [{ productType: 'BANNER', itemDescription: 'x', unitPrice: '1,5', quantity: '1' }] },
      },
    ];
    const answer = await send('POST', '/api/v1/sync/push', { token: admin, text: JSON.stringify({ clientId: 'CLIENT-WEB-APP', operations: broken }) });
    assert.equal(answer.status, 200, answer.raw);
    assert.equal(answer.body.data.results.length, broken.length);
    for (const result of answer.body.data.results) {
      assert.notEqual(result.status, 'SYNCED', JSON.stringify(result));
      assert.equal(result.alreadyProcessed, false);
      assert.match(String(result.message), ARABIC, JSON.stringify(result));
    }
    const tooMany = await send('POST', '/api/v1/sync/push', {
      token: admin,
      text: JSON.stringify({ clientId: 'CLIENT-WEB-APP', operations: Array.from({ length: 1001 }, () => broken[1]) }),
    });
    assertRefused(tooMany, 'a push of 1,001 operations');
    assert.deepEqual(await snapshot(), before);
  });

  test('the login refuses bad bodies with Arabic texts', async () => {
    const bodies = ['{"username": ', '[]', '{}', JSON.stringify({ username: 5, password: {} }), JSON.stringify({ username: SQL, password: SQL }), JSON.stringify({ username: ADMIN_USERNAME, password: 'x'.repeat(100_000) })];
    for (const text of bodies) assertRefused(await send('POST', '/api/v1/auth/login', { text }), `login with ${text.slice(0, 40)}`);
  });
});

describe('service messages with markup in the client', () => {
  const MARKUP = '<img src=x onerror="window.__injected=1"><b>رسالة</b>';
  let backend;
  let browser;

  before(async () => {
    backend = await Backend.start();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await backend?.dispose();
  });

  const refuseWithMarkup = (route) =>
    route.fulfill({ status: 400, contentType: 'application/json', body: JSON.stringify({ success: false, error: { message: MARKUP } }) });

  async function assertShownAsText(page) {
    await page.getByText(MARKUP, { exact: false }).first().waitFor();
    assert.equal(await page.evaluate(() => window.__injected), undefined);
    assert.equal(await page.locator('#root img[src="x"], #root b').count(), 0);
  }

  test('on the login screen and in the customer register', async () => {
    const { page } = browser;
    await page.goto(`${backend.url}/`);
    await page.route('**/api/v1/auth/login', refuseWithMarkup);
    await page.getByPlaceholder('أدخل اسم المستخدم').fill(ADMIN_USERNAME);
    await page.getByPlaceholder('أدخل كلمة المرور').fill('whatever');
    await page.getByRole('button', { name: 'تسجيل الدخول' }).click();
    await assertShownAsText(page);
    await page.unroute('**/api/v1/auth/login');

    await signIn(page, ADMIN_USERNAME, backend.adminPassword);
    await page.route('**/api/v1/customers', (route) => (route.request().method() === 'POST' ? refuseWithMarkup(route) : route.continue()));
    await page.getByRole('navigation', { name: 'القائمة الرئيسية' }).getByRole('button', { name: /^العملاء/ }).click();
    await page.getByRole('button', { name: CUSTOMER_ADD }).click();
    const dialog = page.getByRole('dialog');
    await dialog.getByPlaceholder('مثال: مطبعة الشروق / شركة النور').fill('عميل');
    await dialog.getByPlaceholder('مثال: 01012345678').fill('0100');
    await dialog.getByRole('button', { name: 'حفظ البيانات' }).click();
    await assertShownAsText(page);
  });
});

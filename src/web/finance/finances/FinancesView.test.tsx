import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../core/api';

const api = vi.hoisted(() => ({ get: vi.fn(), post: vi.fn(), invalidateCache: vi.fn() }));
vi.mock('../../core/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/api')>()),
  apiClient: api,
}));

import { FinancesView } from './FinancesView';

type Reads = Record<string, { data: unknown; _isOfflineCache: boolean }>;

function serve(reads: Partial<Reads> = {}) {
  const defaults: Reads = {
    '/api/v1/expenses': { data: { items: [] }, _isOfflineCache: false },
    '/api/v1/owner-withdrawals': { data: { items: [] }, _isOfflineCache: false },
    '/api/v1/treasury/actual-balance': {
      data: {
        actualBalanceEgp: '1250.00 جم',
        breakdown: {
          totalCollectionsEgp: '1000.00 جم',
          totalManualAdditionsEgp: '500.00 جم',
          totalExpensesEgp: '200.00 جم',
          totalOwnerWithdrawalsEgp: '50.00 جم',
        },
        reconciliation: { matches: true, computedBalanceEgp: '1250.00 جم', storedBalanceEgp: '1250.00 جم', discrepancyEgp: '0.00 جم' },
      },
      _isOfflineCache: false,
    },
    '/api/v1/treasury/manual-additions': { data: { items: [] }, _isOfflineCache: false },
  };
  const all = { ...defaults, ...reads };
  api.get.mockImplementation(async (path: string) => {
    const read = all[path];
    if (!read) throw new Error(`unexpected read ${path}`);
    return read;
  });
}

beforeEach(() => {
  api.get.mockReset();
  api.post.mockReset();
  api.invalidateCache.mockReset().mockResolvedValue(undefined);
});
afterEach(cleanup);

describe('FinancesView loading', () => {
  it.each([
    ['a 500', () => new ApiError('HTTP error 500', 500, null), 'حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.'],
    ['an unreachable service with nothing cached', () => new TypeError('Failed to fetch'), 'تعذر الاتصال بالخادم، حاول مرة أخرى.'],
  ])('takes the four reads as one unit: %s shows the failure with a retry, never a zero balance', async (_case, failure, text) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    api.get.mockImplementation(async (path: string) => {
      if (path === '/api/v1/owner-withdrawals') throw failure();
      return {
        data: {
          items: [{ id: 1, reason: 'x', amount_piastres: 100, payment_method: 'CASH', created_at: '' }],
          actualBalanceEgp: '9.00 جم',
        },
        _isOfflineCache: false,
      };
    });
    render(<FinancesView token="t" />);
    const shown = await screen.findByTestId('load-failure');
    expect(shown.textContent).toContain('تعذر تحميل بيانات الخزينة');
    expect(shown.textContent).toContain(text);
    expect(screen.queryByTestId('actual-balance')).toBeNull();
    expect(log).toHaveBeenCalledWith('[FinancesView] Load error:', expect.anything());

    serve();
    await userEvent.setup({ delay: null }).click(within(shown).getByRole('button', { name: 'إعادة المحاولة' }));
    expect(await screen.findByTestId('actual-balance')).toHaveProperty('textContent', '1250.00 جم');
    expect(screen.queryByTestId('load-failure')).toBeNull();
  });

  it.each([
    ['the manual additions alone came from the cache', '/api/v1/treasury/manual-additions', false],
    ['the balance came from the cache', '/api/v1/treasury/actual-balance', true],
    ['the expenses came from the cache', '/api/v1/expenses', true],
  ])('shows the offline banner only when a main read is cached: %s', async (_name, cachedPath, banner) => {
    serve();
    const cached = (await api.get(cachedPath)) as { data: unknown };
    serve({ [cachedPath]: { data: cached.data, _isOfflineCache: true } });
    render(<FinancesView token="t" />);
    await screen.findByTestId('actual-balance');
    expect(screen.queryByText(/وضع العمل بدون اتصال/) !== null).toBe(banner);
  });

  it('shows the reconciliation alert whenever the balances disagree, and the tiles only with the details', async () => {
    serve({
      '/api/v1/treasury/actual-balance': {
        data: {
          actualBalanceEgp: '10.00 جم',
          reconciliation: { matches: false, computedBalanceEgp: '10.00 جم', storedBalanceEgp: '12.00 جم', discrepancyEgp: '2.00 جم' },
        },
        _isOfflineCache: false,
      },
    });
    render(<FinancesView token="t" />);
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain('الرصيد الفعلي المحسوب من الجداول: 10.00 جم | الرصيد المسجل المحفوظ: 12.00 جم');
    expect(alert.textContent).toContain('فرق الحسابات التراكمي: 2.00 جم');
    // No breakdown: the toggle changes its label but shows no tiles.
    await userEvent.click(screen.getByText('عرض التفاصيل والخصم ▼'));
    expect(screen.getByText('إخفاء التفاصيل ▲')).toBeTruthy();
    expect(screen.queryByText('إجمالي التحصيلات من الطلبات (+)')).toBeNull();
  });
});

describe('FinancesView writes', () => {
  it.each([
    ['an administrator confirms it and it is sent again with the confirmation', ['ADMIN'], true],
    ['a manager is only told', ['MANAGER'], false],
  ])('a cash payout beyond the treasury: %s', async (_case, roles, confirms) => {
    serve();
    const message = 'الرصيد النقدي بالخزينة 100.00 جم لا يكفي لصرف 150.00 جم';
    api.post
      .mockRejectedValueOnce(new ApiError('HTTP error 409', 409, { success: false, error: { message, code: 'TREASURY_BELOW_ZERO' } }))
      .mockResolvedValue({ success: true, data: {} });
    const user = userEvent.setup({ delay: null });
    render(<FinancesView token="tok" user={{ username: 'u', roles }} />);
    await user.type(await screen.findByLabelText('البيان / ملاحظات الصرف *'), 'مقص');
    await user.click(screen.getByText('تسجيل إذن الصرف'));
    expect(await screen.findAllByText(message, { exact: false })).not.toHaveLength(0);
    const question = screen.queryByRole('dialog', { name: 'الصرف بالسالب من الخزينة' });
    if (!confirms) {
      expect(question).toBeNull();
      expect(api.post).toHaveBeenCalledTimes(1);
      return;
    }
    await user.click(within(question!).getByRole('button', { name: 'تأكيد الصرف بالسالب' }));
    await screen.findByText('✓ تم تسجيل إذن الصرف وتحديث الرصيد بنجاح');
    expect(api.post.mock.calls[0]![1]).not.toHaveProperty('confirmNegativeBalance');
    expect(api.post.mock.calls[1]![1]).toMatchObject({ description: 'مقص', confirmNegativeBalance: true });
  });

  it('records an expense, keeps all but the description, drops the stale reads and loads again', async () => {
    serve();
    api.post.mockResolvedValue({ success: true, data: {} });
    const user = userEvent.setup({ delay: null });
    render(<FinancesView token="tok" />);

    await user.selectOptions(await screen.findByLabelText('نوع المصروف'), 'VARIABLE');
    await user.selectOptions(screen.getByLabelText('بند الصرف'), 'FUEL');
    await user.clear(screen.getByLabelText('المبلغ المدفوع (جم) *'));
    await user.type(screen.getByLabelText('المبلغ المدفوع (جم) *'), '75.5');
    await user.selectOptions(screen.getByLabelText('طريقة الدفع وسحب النقدية'), 'INSTAPAY');
    await user.type(screen.getByLabelText('البيان / ملاحظات الصرف *'), 'بنزين');
    await user.click(screen.getByText('تسجيل إذن الصرف'));

    await screen.findByText('✓ تم تسجيل إذن الصرف وتحديث الرصيد بنجاح');
    const [path, body] = api.post.mock.calls[0]!;
    expect(path).toBe('/api/v1/expenses');
    expect(body).toMatchObject({
      expenseType: 'VARIABLE',
      category: 'FUEL',
      amount: '75.5',
      paymentMethod: 'INSTAPAY',
      description: 'بنزين',
    });
    expect(body.idempotencyKey).toMatch(/^EXP-\d+-[0-9a-z]{5}$/);
    expect(api.invalidateCache.mock.calls.map(([p]) => p)).toEqual(['/api/v1/expenses', '/api/v1/treasury/actual-balance']);
    expect(api.get).toHaveBeenCalledTimes(8);

    expect((screen.getByLabelText('البيان / ملاحظات الصرف *') as HTMLInputElement).value).toBe('');
    expect((screen.getByLabelText('المبلغ المدفوع (جم) *') as HTMLInputElement).value).toBe('75.5');
    expect((screen.getByLabelText('نوع المصروف') as HTMLSelectElement).value).toBe('VARIABLE');
    expect((screen.getByLabelText('بند الصرف') as HTMLSelectElement).value).toBe('FUEL');

    // The withdrawal form shares the amount and the payment method.
    await user.click(screen.getByText('🏦 سحوبات المالك الشخصية (مستبعدة من الأرباح)'));
    expect((screen.getByLabelText('المبلغ المسحوب (جم) *') as HTMLInputElement).value).toBe('75.5');
    expect((screen.getByLabelText('طريقة السحب النظيرة') as HTMLSelectElement).value).toBe('INSTAPAY');
  });

  it('a write that cannot reach the service says so in Arabic, never the transport text', async () => {
    serve();
    api.post.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    const user = userEvent.setup({ delay: null });
    render(<FinancesView token="t" />);
    await user.type(await screen.findByLabelText('البيان / ملاحظات الصرف *'), 'كهرباء');
    await user.click(screen.getByText('تسجيل إذن الصرف'));
    await screen.findByText('تعذر الاتصال بالخادم — لم يتم تسجيل العملية، حاول مرة أخرى');
    expect(screen.queryByText(/Failed to fetch/)).toBeNull();
    expect((screen.getByLabelText('البيان / ملاحظات الصرف *') as HTMLInputElement).value).toBe('كهرباء');
  });

  it('repeats a failed withdrawal under its key until a value changes; a success starts a new key', async () => {
    serve();
    api.post
      .mockRejectedValueOnce(new ApiError('المبلغ غير صالح', 400, null))
      .mockResolvedValueOnce({ success: false })
      .mockResolvedValueOnce({ success: true })
      .mockResolvedValueOnce({ success: true });
    const user = userEvent.setup({ delay: null });
    render(<FinancesView token="t" />);
    await user.click(await screen.findByText('🏦 سحوبات المالك الشخصية (مستبعدة من الأرباح)'));
    await user.type(screen.getByLabelText('سبب أو بيان السحب الشخصي *'), 'مصاريف البيت');

    await user.click(screen.getByText('تسجيل السحب الشخصي'));
    await screen.findByText('المبلغ غير صالح');
    await user.click(screen.getByText('تسجيل السحب الشخصي'));
    await screen.findByText('حدث خطأ أثناء الحفظ');
    await user.type(screen.getByLabelText('سبب أو بيان السحب الشخصي *'), ' للشهر');
    await user.click(screen.getByText('تسجيل السحب الشخصي'));
    await screen.findByText('✓ تم تسجيل السحب وتحديث الرصيد بنجاح');
    await user.type(await screen.findByLabelText('سبب أو بيان السحب الشخصي *'), 'مصاريف البيت للشهر');
    await user.click(screen.getByText('تسجيل السحب الشخصي'));
    await waitFor(() => expect(api.post).toHaveBeenCalledTimes(4));

    const keys = api.post.mock.calls.map(([, body]) => body.idempotencyKey as string);
    keys.forEach((key) => expect(key).toMatch(/^WTH-\d+-[0-9a-z]{5}$/));
    expect(keys[1]).toBe(keys[0]); // the same values pressed again
    expect(new Set([keys[0], keys[2], keys[3]]).size).toBe(3); // a changed reason; then after a success
    expect(api.post.mock.calls[0]![1]).toMatchObject({ amount: '500.00', paymentMethod: 'CASH', reason: 'مصاريف البيت' });
    expect(api.post.mock.calls[3]![1]).toMatchObject({ reason: 'مصاريف البيت للشهر' });
    expect(api.invalidateCache.mock.calls.map(([p]) => p).slice(0, 2)).toEqual([
      '/api/v1/owner-withdrawals',
      '/api/v1/treasury/actual-balance',
    ]);
  });

  it('keeps the addition key over a failure and a reopened dialog', async () => {
    serve();
    api.post.mockResolvedValueOnce({ success: false, error: { message: 'انقطع الاتصال' } }).mockResolvedValueOnce({ success: true });
    const user = userEvent.setup({ delay: null });
    render(<FinancesView token="t" />);
    await user.click(await screen.findByText('إضافة فلوس للخزينة يدويًا'));
    let dialog = screen.getByRole('dialog');
    await user.type(within(dialog).getByLabelText('المبلغ المودع (جم) *'), '250');
    await user.type(within(dialog).getByLabelText('سبب الإضافة (إجباري) *'), 'فكة');
    await user.click(within(dialog).getByText('تأكيد وحفظ الإيداع'));
    await screen.findByText('انقطع الاتصال');
    await user.click(within(dialog).getByText('إلغاء'));
    await user.click(screen.getByText('إضافة فلوس للخزينة يدويًا'));
    dialog = screen.getByRole('dialog');
    await user.click(within(dialog).getByText('تأكيد وحفظ الإيداع'));
    await screen.findByText('✓ تم إيداع المبلغ بالخزينة وتحديث الرصيد الفعلي بنجاح');
    const keys = api.post.mock.calls.map(([, body]) => body.idempotencyKey as string);
    expect(keys).toHaveLength(2);
    expect(keys[1]).toBe(keys[0]);
    expect(keys[0]).toMatch(/^ADD-\d+-[0-9a-z]{5}$/);
  });

  it('adds money through the dialog: blank reason blocks, close keeps the input, success clears it but the method', async () => {
    serve();
    api.post.mockResolvedValue({ success: true });
    const user = userEvent.setup({ delay: null });
    render(<FinancesView token="t" />);
    await user.click(await screen.findByText('إضافة فلوس للخزينة يدويًا'));

    let dialog = screen.getByRole('dialog');
    const amount = within(dialog).getByLabelText('المبلغ المودع (جم) *') as HTMLInputElement;
    // A text field with the decimal keypad: the browser's number field would drop Arabic digits.
    expect([amount.type, amount.inputMode]).toEqual(['text', 'decimal']);
    await user.type(amount, '5000');
    await user.selectOptions(within(dialog).getByLabelText('طريقة الإيداع'), 'BANK_TRANSFER');
    await user.type(within(dialog).getByLabelText('سبب الإضافة (إجباري) *'), '   ');
    expect((within(dialog).getByText('تأكيد وحفظ الإيداع') as HTMLButtonElement).disabled).toBe(true);

    await user.click(within(dialog).getByText('إلغاء'));
    await user.click(screen.getByText('💵 سجل الإضافات اليدوية للخزينة (0)'));
    await user.click(screen.getByText('إضافة مبلغ جديد للخزينة'));
    dialog = screen.getByRole('dialog');
    expect((within(dialog).getByLabelText('المبلغ المودع (جم) *') as HTMLInputElement).value).toBe('5000');
    await user.type(within(dialog).getByLabelText('سبب الإضافة (إجباري) *'), 'رأس مال ');
    await user.click(within(dialog).getByText('تأكيد وحفظ الإيداع'));

    await screen.findByText('✓ تم إيداع المبلغ بالخزينة وتحديث الرصيد الفعلي بنجاح');
    expect(api.post.mock.calls[0]![0]).toBe('/api/v1/treasury/manual-addition');
    expect(api.post.mock.calls[0]![1]).toMatchObject({ amount: '5000', paymentMethod: 'BANK_TRANSFER', reason: 'رأس مال' });
    expect(api.invalidateCache.mock.calls.map(([p]) => p)).toEqual([
      '/api/v1/treasury/actual-balance',
      '/api/v1/treasury/manual-additions',
    ]);
    expect(screen.queryByRole('dialog')).toBeNull();

    await user.click(screen.getByText('إضافة مبلغ جديد للخزينة'));
    dialog = screen.getByRole('dialog');
    expect((within(dialog).getByLabelText('المبلغ المودع (جم) *') as HTMLInputElement).value).toBe('');
    expect((within(dialog).getByLabelText('سبب الإضافة (إجباري) *') as HTMLInputElement).value).toBe('');
    expect((within(dialog).getByLabelText('طريقة الإيداع') as HTMLSelectElement).value).toBe('BANK_TRANSFER');
    await waitFor(() => expect(api.get).toHaveBeenCalledTimes(8));
  });
});

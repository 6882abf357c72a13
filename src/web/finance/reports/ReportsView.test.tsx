import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DirectResult } from '../../core/api';

const request = vi.hoisted(() => vi.fn());
vi.mock('../../core/api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../core/api')>()),
  directRequest: request,
}));

import { ReportsView } from './ReportsView';

const ok = (data: unknown): DirectResult => ({ kind: 'ok', status: 200, data, envelope: { success: true, data } });
const month = (name: string, profit: string) => ({ monthStr: name, revenueEgp: 'r', cogsEgp: 'c', expensesEgp: 'e', netProfitEgp: profit });

const reports: Record<string, DirectResult> = {
  '/api/v1/reports/monthly-pnl': ok({
    currentMonth: month('ديسمبر', '900.00'),
    previousMonth: month('نوفمبر', '1000.00'),
    growthPercent: -10,
  }),
  '/api/v1/reports/cash-flow': ok({
    byMethod: { cashEgp: '1', vodafoneCashEgp: '2', instaPayEgp: '3', bankTransferEgp: '4' },
    totalCollectedEgp: '10',
    outstandingEgp: '77.00',
  }),
  '/api/v1/reports/top-products': ok([{ productType: 'CALENDAR', orderCount: 3, totalQtyScaled: 2500, totalRevenueEgp: '300.00' }]),
  '/api/v1/reports/top-customers': { kind: 'refused', status: 403, message: null, envelope: { success: false } },
  '/api/v1/orders': ok({
    items: [
      { id: 11, order_number: 'ORD-11', customer_name: 'أحمد' },
      { id: 12, order_number: 'ORD-12', customer_name: 'سارة' },
    ],
  }),
};

beforeEach(() => {
  request.mockReset().mockImplementation(async (path: string) => reports[path.split('?')[0]!]);
});
afterEach(cleanup);

describe('ReportsView', () => {
  it('lays out the reports it got and asks the rankings for the chosen period', async () => {
    const user = userEvent.setup({ delay: null });
    render(<ReportsView token="tok" />);
    expect((await screen.findByTestId('growth-chip')).textContent).toBe('▼ -10%');
    expect(screen.getByTestId('growth-badge').textContent).toBe('تراجع -10%');
    expect(screen.getByText('الشهر السابق (نوفمبر)')).toBeTruthy();
    expect(request).toHaveBeenCalledWith('/api/v1/reports/monthly-pnl', { token: 'tok' });

    await user.click(screen.getByText('🏆 الأكثر مبيعاً (Top Products)'));
    expect(screen.getByText('CALENDAR')).toBeTruthy();
    expect(screen.getByText('2.50 وحدة')).toBeTruthy();
    expect(screen.getByText('3 طلبيات')).toBeTruthy();
    // A refused ranking leaves its (empty) copy; the others are replaced.
    await user.click(screen.getByText('⭐ أفضل العملاء (Top Customers)'));
    expect(screen.getByText('لا توجد بيانات عملاء في الفترة المختارة')).toBeTruthy();

    await user.click(screen.getByText('السنة الحالية كاملة'));
    await screen.findByText('لا توجد بيانات عملاء في الفترة المختارة');
    const year = new Date().getFullYear();
    const topPaths = request.mock.calls.map(([path]) => path as string).filter((path) => path.startsWith('/api/v1/reports/top-products'));
    expect(topPaths.at(-1)).toMatch(
      new RegExp(`^/api/v1/reports/top-products\\?dateFrom=${year}-01-01&dateTo=\\d{4}-\\d{2}-\\d{2}&limit=10$`),
    );
    expect(request).toHaveBeenCalledTimes(10);
  });

  it('a request that cannot reach the service shows the failure with a retry, never empty reports', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    request.mockImplementation(async (path: string) =>
      path === '/api/v1/orders' ? { kind: 'unreachable', error: new TypeError('Failed to fetch') } : reports[path.split('?')[0]!],
    );
    render(<ReportsView token="t" />);
    const failure = await screen.findByTestId('load-failure');
    expect(failure.textContent).toContain('تعذر تحميل التقارير');
    expect(failure.textContent).toContain('تعذر الاتصال بالخادم');
    expect(failure.textContent).not.toContain('Failed to fetch');
    expect(screen.queryByTestId('growth-chip')).toBeNull();
    expect(log).toHaveBeenCalledWith('[ReportsView] Error loading reports:', expect.any(TypeError));

    request.mockImplementation(async (path: string) => reports[path.split('?')[0]!]);
    await userEvent.setup({ delay: null }).click(screen.getByRole('button', { name: 'إعادة المحاولة' }));
    expect((await screen.findByTestId('growth-chip')).textContent).toBe('▼ -10%');
    expect(screen.queryByTestId('load-failure')).toBeNull();
  });

  it('inspects orders: the empty entry sends nothing and the last answer to arrive is shown', async () => {
    const answers: Record<string, (result: DirectResult) => void> = {};
    request.mockImplementation((path: string) => {
      const id = /profitability\/order\/(\d+)$/.exec(path)?.[1];
      if (!id) return Promise.resolve(reports[path.split('?')[0]!]);
      return new Promise<DirectResult>((resolve) => (answers[id] = resolve));
    });
    const user = userEvent.setup({ delay: null });
    render(<ReportsView token="t" />);
    await user.click(await screen.findByText('🔍 فحص ربحية طلبية محددة'));
    const select = screen.getByLabelText('رقم الطلب');
    expect(screen.getByText('ORD-12 - سارة')).toBeTruthy();

    await user.selectOptions(select, '11');
    await user.selectOptions(select, '12');
    const figures = (n: string) =>
      ok({
        orderId: n,
        orderNumber: `ORD-${n}`,
        revenueEgp: 'r',
        materialCostEgp: 'm',
        externalServiceCostEgp: 'x',
        grossProfitEgp: `g${n}`,
      });
    answers['12']!(figures('12'));
    await screen.findByText('g12');
    answers['11']!(figures('11'));
    await screen.findByText('g11');
    expect(screen.getByText('ORD-11')).toBeTruthy();
    expect(screen.getByText('معرف الطلب: 11')).toBeTruthy();

    const before = request.mock.calls.length;
    await user.selectOptions(select, '');
    await waitFor(() => expect((select as HTMLSelectElement).value).toBe(''));
    expect(request.mock.calls.length).toBe(before);
    expect(screen.getByText('g11')).toBeTruthy();
  });

  it.each<[string, DirectResult, string]>([
    [
      'refused with its message',
      { kind: 'refused', status: 404, message: 'الطلب غير موجود', envelope: { success: false } },
      'الطلب غير موجود',
    ],
    ['refused without one', { kind: 'refused', status: 400, message: null, envelope: { success: false } }, 'تعذر تحميل ربحية هذه الطلبية'],
    ['unreachable', { kind: 'unreachable', error: new TypeError('Failed to fetch') }, 'تعذر الاتصال'],
  ])('an order whose figures cannot be read says why (%s)', async (_case, failure, text) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    request.mockImplementation(async (path: string) => (/profitability\/order\//.test(path) ? failure : reports[path.split('?')[0]!]));
    const user = userEvent.setup({ delay: null });
    render(<ReportsView token="t" />);
    await user.click(await screen.findByText('🔍 فحص ربحية طلبية محددة'));
    await user.selectOptions(screen.getByLabelText('رقم الطلب'), '11');
    expect((await screen.findByRole('alert')).textContent).toContain(text);
  });
});

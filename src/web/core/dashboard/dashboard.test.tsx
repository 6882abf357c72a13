import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient, ApiError } from '../api';
import { Dashboard } from './Dashboard';
import { ORDERS_PATH, SUMMARY_PATH } from './dashboardApi';
import { liveStages, salesWeek, statCards } from './summary';
import type { DashboardSummary } from './types';

vi.mock('./charts', () => ({ SalesTrendChart: () => null, ProductionStagesChart: () => null }));

afterEach(cleanup);
beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));

describe('figure cards', () => {
  it('show "—" for missing figures, 0 for a zero count, "—" for a zero amount number and keep a "0.00" text', () => {
    const cards = statCards({ activeOrdersCount: 0, monthRevenueEgp: 0, todayRevenueEgp: '0.00', treasury: { totalTreasuryEgp: '' } });
    const byTitle = Object.fromEntries(cards.map((card) => [card.title, card]));
    expect(byTitle['الطلبات الجارية في الورشة']?.value).toBe('0 طلبية');
    expect(byTitle['مبيعات الشهر الحالي']?.value).toBe('—');
    expect(byTitle['مبيعات الشهر الحالي']?.trend).toBe('0.00 ج.م اليوم');
    expect(byTitle['الرصيد الكلي بالخزينة']?.value).toBe('—');
    expect(byTitle['الرصيد الكلي بالخزينة']?.trend).toBe('— نقداً');
    expect(byTitle['مديونيات غير محصّلة']?.trend).toBe('— بانتظار السداد');
    expect(byTitle['طلبات اليوم']?.trend).toBe('0 طلبية جارية');
  });

  it('without a summary every value is "—"', () => {
    expect(new Set(statCards(null).map((card) => card.value))).toEqual(new Set(['—']));
  });
});

describe('production stages', () => {
  it('keep the five largest in the service order and sum the rest under one bar', () => {
    const counts = [1, 5, 1, 2, 3, 1, 2, 4];
    const stages = liveStages({ productionStages: counts.map((count, at) => ({ stage: `s${at}`, count })) });
    expect(stages?.map(({ stage, count }) => `${stage}:${count}`)).toEqual(['s1:5', 's3:2', 's4:3', 's6:2', 's7:4', 'مراحل أخرى:3']);
    expect(liveStages({ productionStages: [{ stage: 'a', count: 2 }] })?.map((point) => point.count)).toEqual([2]);
    expect(liveStages({})).toBeNull();
  });
});

describe('sales week', () => {
  it('uses the service days when there are any, else the sample week', () => {
    const live = salesWeek({
      last7DaysRevenue: [
        { day: '2026-12-12', revenuePiastres: 125050 },
        { day: '2026-12-13', revenuePiastres: 49 },
        { day: '2026-12-14', revenuePiastres: 0 },
      ],
    });
    expect(live.live).toBe(true);
    expect(live.points.map((point) => point.value)).toEqual([1251, 0, 0]);
    expect(live.points[0]?.label).toBe(new Date(2026, 11, 12).toLocaleDateString('ar-EG', { weekday: 'short' }));

    for (const summary of [{ last7DaysRevenue: [] }, {}, null] as (DashboardSummary | null)[]) {
      const sample = salesWeek(summary);
      expect(sample.live).toBe(false);
      expect(sample.points[0]).toEqual({ label: 'السبت', value: 32000 });
      expect(sample.points).toHaveLength(7);
    }
  });
});

function answer(summary: unknown, orders: unknown, cached = false) {
  vi.spyOn(apiClient, 'get').mockImplementation(async (path: string) => {
    if (path === SUMMARY_PATH) return { data: summary, _isOfflineCache: cached } as never;
    if (path === ORDERS_PATH) return { data: orders, _isOfflineCache: false } as never;
    throw new Error(`unexpected ${path}`);
  });
}

const tableRows = () => within(screen.getByTestId('recent-orders')).getAllByRole('row').slice(1);

describe('Dashboard', () => {
  it('shows 8 of 20 live orders with their own fields, and the offline tag for a cached answer', async () => {
    const orders = Array.from({ length: 20 }, (_, i) => ({
      id: `o${i}`,
      order_number: `ORD-${i}`,
      customer_name: `عميل ${i}`,
      total_amount_piastres: 145050,
      status: 'IN_PRODUCTION',
      created_at: '2026-08-30T10:00:00Z',
    }));
    answer({ activeOrdersCount: 3, last7DaysRevenue: [{ day: '2026-12-14', revenuePiastres: 100 }] }, { items: orders }, true);
    render(<Dashboard token="t" user={{ username: 'sara', roles: ['ADMIN'] }} />);
    await screen.findByTestId('greeting');
    const rows = tableRows();
    expect(rows).toHaveLength(8);
    expect(rows[0]?.textContent).toContain('ORD-0');
    expect(rows[0]?.textContent).toContain('طباعة وتصنيع');
    expect(rows[0]?.textContent).toContain('1450.50 ج.م');
    expect(rows[0]?.textContent).toContain('قيد التنفيذ والطباعة');
    expect(screen.getByText('وضع العمل بدون اتصال')).toBeTruthy();
    expect(screen.getByText('بيانات حقيقية')).toBeTruthy();
    expect(screen.getByText('أهلاً بك، sara 👋')).toBeTruthy();
    expect(screen.queryByText('عرض الكل ➔')).toBeNull();
  });

  it('a failed load shows "—" cards and the message, and no sample figures, tags or state claims', async () => {
    vi.spyOn(apiClient, 'get').mockRejectedValue(new ApiError('لا يوجد اتصال', 500, null));
    render(<Dashboard token="t" user={null} onNavigate={() => {}} />);
    await screen.findByTestId('greeting');
    expect(screen.getByText('أهلاً بك، System Administrator 👋')).toBeTruthy();
    expect(screen.getAllByTestId('stat-value').map((node) => node.textContent)).toEqual(Array(8).fill('—'));
    expect(screen.queryByTestId('recent-orders')).toBeNull();
    expect(screen.queryByTestId('sales-trend')).toBeNull();
    expect(screen.queryByTestId('production-stages')).toBeNull();
    expect(screen.queryByText('بيانات توضيحية')).toBeNull();
    expect(screen.queryByText('بيانات تجريبية')).toBeNull();
    expect(screen.queryByTestId('shop-state')).toBeNull();
    expect(screen.queryByText('وضع العمل بدون اتصال')).toBeNull();
    expect(screen.getByText('لا يوجد اتصال بالسيرفر')).toBeTruthy();
    expect(within(screen.getByTestId('owner-withdrawals')).getByText('0.00 جم')).toBeTruthy();
  });

  it.each([
    ['WORKER', ['الطلبات الجارية في الورشة', 'طلبات اليوم']],
    ['DESIGNER', ['الطلبات الجارية في الورشة', 'طلبات اليوم']],
    ['CASHIER', ['الطلبات الجارية في الورشة', 'العملاء النشطون', 'مديونيات غير محصّلة', 'طلبات اليوم']],
  ])('a %s sees only the figures of its role, even before any summary arrives', async (role, titles) => {
    vi.spyOn(apiClient, 'get').mockRejectedValue(new ApiError('لا يوجد اتصال', 500, null));
    render(<Dashboard token="t" user={{ username: 'u', roles: [role] }} />);
    await screen.findByTestId('greeting');
    expect(within(screen.getByTestId('stat-cards')).getAllByTestId('stat-card')).toHaveLength(titles.length);
    for (const title of titles) expect(within(screen.getByTestId('stat-cards')).getByText(title)).toBeTruthy();
  });

  it('a summary without the treasury figures (a role that does not see them) shows no withdrawals strip', async () => {
    answer({ todayOrdersCount: 3, totalOrdersCount: 20 }, { items: [] });
    render(<Dashboard token="t" user={null} />);
    await screen.findByTestId('greeting');
    await waitFor(() => expect(screen.queryByTestId('owner-withdrawals')).toBeNull());
  });

  it('an empty summary keeps the cards empty and says so; an empty shop shows no sample orders', async () => {
    answer({}, { items: [] });
    render(<Dashboard token="t" user={{ username: 'm', roles: ['MANAGER'] }} onNavigate={() => {}} />);
    await screen.findByText('تعذر تحميل ملخص لوحة التحكم');
    const recent = screen.getByTestId('recent-orders');
    expect(within(recent).queryByRole('table')).toBeNull();
    expect(within(recent).getByText('لا توجد طلبيات مسجلة حتى الآن')).toBeTruthy();
    expect(within(recent).getByRole('button', { name: 'تسجيل أول طلب' })).toBeTruthy();
    expect(within(recent).queryByText('بيانات توضيحية')).toBeNull();
  });

  it("shows the shop's own stages and low materials when the summary carries them, and leaves the cards out when not", async () => {
    answer(
      {
        productionStages: [
          { stage: 'تصميم', count: 2 },
          { stage: 'طباعة', count: 1 },
        ],
        stockAlerts: [{ name: 'حبر أسود', quantityScaled: 2500, thresholdScaled: 10000, unit: 'KG' }],
      },
      { items: [] },
    );
    render(<Dashboard token="t" user={null} />);
    await screen.findByTestId('greeting');
    const stages = screen.getByTestId('production-stages');
    expect(within(stages).getByText('٣ مهمة جارية في الورشة')).toBeTruthy();
    expect(within(stages).queryByText('بيانات توضيحية')).toBeNull();
    const alerts = screen.getByTestId('stock-alerts');
    expect(within(alerts).getAllByRole('listitem')).toHaveLength(1);
    expect(alerts.textContent).toContain('المتبقي: 2.5 كيلو جرام');
    expect(alerts.textContent).toContain('الحد الأدنى: 10 كيلو جرام');
    expect(within(alerts).getByText('حرج')).toBeTruthy();
    cleanup();

    answer({ productionStages: [], stockAlerts: [] }, { items: [] });
    render(<Dashboard token="t" user={null} />);
    await screen.findByTestId('greeting');
    expect(screen.getByText('لا توجد أعمال جارية في الورشة الآن')).toBeTruthy();
    expect(screen.getByText('لا توجد خامات تحت حد الطلب — المخزون بحالة جيدة')).toBeTruthy();
    cleanup();

    answer({ activeOrdersCount: 1 }, { items: [] });
    render(<Dashboard token="t" user={null} />);
    await screen.findByTestId('greeting');
    expect(screen.queryByTestId('production-stages')).toBeNull();
    expect(screen.queryByTestId('stock-alerts')).toBeNull();
    expect(screen.queryByText('بيانات توضيحية')).toBeNull();
    // The state line says what the figures say, nothing more.
    expect(screen.getByTestId('shop-state').textContent).toBe('في الورشة الآن: 1 طلبية قيد التنفيذ');
  });
});

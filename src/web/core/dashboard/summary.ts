// What the dashboard makes of the service's summary and order list: the eight
// figure cards, the sales week and the latest order rows. Pure functions, so
// that every "—" rule is decided in one place.
import { formatDateNumeric, formatThousandths, piastresToPounds } from '../ui/format';
import { statusStyle } from '../ui/statusTable';
import { DASHBOARD_UNITS as UNIT, MISSING, OTHER_STAGES, STAT_TEXT, STOCK_TAGS } from './labels';
import { SAMPLE_ORDER_ROWS, SAMPLE_WEEK } from './samples';
import type { AmountText, DashboardOrder, DashboardSummary, OrderRow, SalesPoint, StagePoint, StatCardModel, StockAlert } from './types';

/** An amount counts unless it is missing, null, an empty text or the number 0 ("0.00" counts). */
function amountFigure(value: AmountText | undefined, unit: string): string {
  if (value === undefined || value === null || value === '' || value === 0) return MISSING;
  return `${value}${unit}`;
}

/** A count counts whenever it is there, so 0 is shown. */
function countFigure(value: number | null | undefined, unit: string): string {
  if (value === undefined || value === null) return MISSING;
  return `${value}${unit}`;
}

// The summary field each figure card stands on, in the cards' order. A live
// summary leaves out the figures a role may not see; so does the dashboard.
const CARD_FIELDS = [
  'monthRevenueEgp',
  'activeOrdersCount',
  'treasury',
  'lowStockCount',
  'totalCustomers',
  'outstandingEgp',
  'todayOrdersCount',
  'todayRevenueEgp',
] as const;

/**
 * The figure cards a user sees: with a summary from the service, the ones it
 * sent figures for; without one (nothing read yet), those the user's roles
 * may act on (`allowed`), each showing "—".
 */
export function visibleStatCards(
  summary: DashboardSummary | null,
  allowed: (field: (typeof CARD_FIELDS)[number]) => boolean,
): StatCardModel[] {
  return statCards(summary).filter((_, at) => {
    const field = CARD_FIELDS[at]!;
    if (!allowed(field)) return false;
    return summary === null || (summary as Record<string, unknown>)[field] !== undefined;
  });
}

export type CardField = (typeof CARD_FIELDS)[number];

export function statCards(summary: DashboardSummary | null): StatCardModel[] {
  const s = summary ?? {};
  const treasury = s.treasury ?? {};
  return [
    {
      title: STAT_TEXT.monthSales,
      value: amountFigure(s.monthRevenueEgp, UNIT.pounds),
      icon: 'dollar',
      trend: STAT_TEXT.today(amountFigure(s.todayRevenueEgp, UNIT.pounds)),
      trendDirection: 'up',
      badgeText: STAT_TEXT.monthSalesBadge,
      color: 'blue',
    },
    {
      title: STAT_TEXT.activeOrders,
      value: countFigure(s.activeOrdersCount, UNIT.jobs),
      icon: 'cart',
      trend: countFigure(s.todayOrdersCount, UNIT.ordersToday),
      trendDirection: 'up',
      badgeText: STAT_TEXT.activeOrdersBadge,
      color: 'emerald',
    },
    {
      title: STAT_TEXT.treasury,
      value: amountFigure(treasury.totalTreasuryEgp, UNIT.pounds),
      icon: 'wallet',
      trend: STAT_TEXT.cash(amountFigure(treasury.cashEgp, UNIT.pounds)),
      trendDirection: 'up',
      badgeText: STAT_TEXT.treasuryBadge,
      color: 'amber',
    },
    {
      title: STAT_TEXT.lowStock,
      value: countFigure(s.lowStockCount, UNIT.items),
      icon: 'warning',
      trend: STAT_TEXT.lowStockTrend,
      trendDirection: 'down',
      badgeText: STAT_TEXT.lowStockBadge,
      color: 'rose',
    },
    {
      title: STAT_TEXT.customers,
      value: countFigure(s.totalCustomers, UNIT.customers),
      icon: 'userPlus',
      trend: STAT_TEXT.customersTrend,
      trendDirection: 'up',
      badgeText: STAT_TEXT.customersBadge,
      color: 'blue',
    },
    {
      title: STAT_TEXT.outstanding,
      value: amountFigure(s.outstandingEgp, UNIT.pounds),
      icon: 'receipt',
      trend: STAT_TEXT.awaitingPayment(countFigure(s.pendingPaymentsCount, UNIT.orders)),
      trendDirection: 'up',
      badgeText: STAT_TEXT.outstandingBadge,
      color: 'rose',
    },
    {
      title: STAT_TEXT.todayOrders,
      value: countFigure(s.todayOrdersCount, UNIT.ordersToday),
      icon: 'packagePlus',
      trend: STAT_TEXT.running(countFigure(s.activeOrdersCount, UNIT.jobs)),
      trendDirection: 'up',
      badgeText: STAT_TEXT.todayOrdersBadge,
      color: 'emerald',
    },
    {
      title: STAT_TEXT.todaySales,
      value: amountFigure(s.todayRevenueEgp, UNIT.pounds),
      icon: 'sparkles',
      trend: STAT_TEXT.todaySalesTrend,
      trendDirection: 'up',
      badgeText: STAT_TEXT.todaySalesBadge,
      color: 'amber',
    },
  ];
}

// A bare calendar day is that day where the user is, not midnight UTC.
function parseDay(day: string): Date {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (match) return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return new Date(day);
}

function weekdayLabel(day: string): string {
  const date = parseDay(day);
  return Number.isNaN(date.getTime()) ? String(day) : date.toLocaleDateString('ar-EG', { weekday: 'short' });
}

/** The sales chart's points: the service's days when it sent any, else the sample week (which the dashboard no longer shows). */
export function salesWeek(summary: DashboardSummary | null): { points: SalesPoint[]; live: boolean } {
  const days = summary?.last7DaysRevenue;
  if (!Array.isArray(days) || days.length === 0) return { points: [...SAMPLE_WEEK], live: false };
  return {
    live: true,
    points: days.map((entry) => ({
      label: weekdayLabel(entry.day),
      value: Math.round((Number(entry.revenuePiastres) || 0) / 100),
    })),
  };
}

export const RECENT_ORDER_LIMIT = 8;

function orderTotal(order: DashboardOrder): string {
  if (typeof order.total_amount_piastres === 'number') return `${piastresToPounds(order.total_amount_piastres)}${UNIT.pounds}`;
  if (order.totalAmountEgp !== undefined && order.totalAmountEgp !== null && order.totalAmountEgp !== '') {
    return `${order.totalAmountEgp}${UNIT.pounds}`;
  }
  return MISSING;
}

/** One table row of a live order. */
export function orderRow(order: DashboardOrder, index: number): OrderRow {
  const number = order.order_number || order.orderNumber || (order.id !== undefined ? String(order.id) : MISSING);
  const status = statusStyle(order.status);
  const created = order.created_at || order.createdAt;
  return {
    key: order.id !== undefined ? String(order.id) : `row-${index}`,
    number,
    customer: order.customer_name || order.customerName || MISSING,
    workType: order.workType || order.itemDescription || STAT_TEXT.defaultWorkType,
    total: orderTotal(order),
    statusText: status.label,
    hue: order.status ? status.hue : 'blue',
    date: created ? formatDateNumeric(created) : MISSING,
  };
}

/**
 * Rows of the latest orders table. The sample rows stand in only while the
 * list could not be read at all; a shop without orders gets no rows.
 */
export function recentOrderRows(orders: readonly DashboardOrder[], read = false): { rows: OrderRow[]; sample: boolean } {
  if (orders.length > 0) return { rows: orders.map(orderRow), sample: false };
  return read ? { rows: [], sample: false } : { rows: [...SAMPLE_ORDER_ROWS], sample: true };
}

const STAGE_COLORS = ['#38bdf8', '#3b82f6', '#f59e0b', '#8b5cf6', '#10b981', '#f43f5e', '#14b8a6', '#64748b'];

/** Bars the chart has room for; the smaller stages beyond them share one bar. */
export const STAGE_BARS = 6;

/**
 * The shop's production stages when the summary carries them; null when it
 * does not (another service). Every workflow names its own steps, so a busy
 * shop has more stages than bars: the largest keep their place in the
 * service's order and the rest are summed under one bar.
 */
export function liveStages(summary: DashboardSummary | null): StagePoint[] | null {
  const stages = summary?.productionStages;
  if (!Array.isArray(stages)) return null;
  let points = stages.map((entry) => ({ stage: String(entry.stage), count: Number(entry.count) || 0 }));
  if (points.length > STAGE_BARS) {
    const largest = new Set([...points].sort((a, b) => b.count - a.count).slice(0, STAGE_BARS - 1));
    const rest = points.filter((point) => !largest.has(point)).reduce((sum, point) => sum + point.count, 0);
    points = [...points.filter((point) => largest.has(point)), { stage: OTHER_STAGES, count: rest }];
  }
  return points.map((point, at) => ({ ...point, color: STAGE_COLORS[at % STAGE_COLORS.length] ?? '#3b82f6' }));
}

/** A quantity in thousandths without trailing zeros: 2500 → "2.5". */
function quantityText(thousandths: number): string {
  return formatThousandths(thousandths).replace(/\.?0+$/, '');
}

/** The shop's low materials when the summary carries them; null when it does not. */
export function liveStockAlerts(summary: DashboardSummary | null, unitLabel: (code: string) => string): StockAlert[] | null {
  const alerts = summary?.stockAlerts;
  if (!Array.isArray(alerts)) return null;
  return alerts.map((alert) => {
    const quantity = Number(alert.quantityScaled) || 0;
    const threshold = Number(alert.thresholdScaled) || 0;
    const percent = threshold > 0 ? Math.max(0, Math.min(100, Math.round((quantity / threshold) * 100))) : 0;
    return {
      name: String(alert.name),
      current: quantityText(quantity),
      minimum: quantityText(threshold),
      unit: unitLabel(String(alert.unit ?? '')),
      percent,
      tag: quantity <= 0 ? STOCK_TAGS.out : percent <= 25 ? STOCK_TAGS.critical : STOCK_TAGS.low,
    };
  });
}

/**
 * The shop's state line, from the figures alone: nothing without a summary, the
 * open jobs when it counts them. It never claims more than the figures say.
 */
export function shopStateLine(summary: DashboardSummary | null): string | null {
  const open = summary?.activeOrdersCount;
  if (typeof open !== 'number') return null;
  return open > 0 ? STAT_TEXT.stateBusy(open) : STAT_TEXT.stateIdle;
}

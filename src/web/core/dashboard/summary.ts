// What the dashboard makes of the service's summary and order list: the eight
// figure cards, the sales week and the latest order rows. Pure functions, so
// that every "—" rule is decided in one place.
import { formatDateNumeric, formatThousandths, piastresToPounds } from '../ui/format';
import { statusStyle, type BadgeHue } from '../ui/statusTable';

type AmountText = string | number | null;

export interface DashboardSummary {
  monthRevenueEgp?: AmountText;
  todayRevenueEgp?: AmountText;
  treasury?: { totalTreasuryEgp?: AmountText; cashEgp?: AmountText } | null;
  activeOrdersCount?: number | null;
  todayOrdersCount?: number | null;
  lowStockCount?: number | null;
  totalCustomers?: number | null;
  outstandingEgp?: AmountText;
  pendingPaymentsCount?: number | null;
  last7DaysRevenue?: { day: string; revenuePiastres: number }[] | null;
  totalOwnerWithdrawalsEgp?: string | number | null;
  /** Open production jobs by the step they stand at (newer services). */
  productionStages?: { stage: string; count: number }[] | null;
  /** Materials at or under their reorder threshold, quantities in thousandths (newer services). */
  stockAlerts?: { name: string; quantityScaled: number; thresholdScaled: number; unit: string }[] | null;
}

export const MISSING = '—';

/** The tag of figures built into the screen, so nobody takes them for the shop's. */
export const DEMO_TAG = 'بيانات توضيحية';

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

export type CardColor = 'blue' | 'emerald' | 'amber' | 'rose';
export type CardIcon = 'dollar' | 'cart' | 'wallet' | 'warning' | 'userPlus' | 'receipt' | 'packagePlus' | 'sparkles';

export interface StatCardModel {
  title: string;
  value: string;
  icon: CardIcon;
  trend: string;
  trendDirection: 'up' | 'down';
  badgeText: string;
  color: CardColor;
}

export function statCards(summary: DashboardSummary | null): StatCardModel[] {
  const s = summary ?? {};
  const treasury = s.treasury ?? {};
  return [
    {
      title: 'مبيعات الشهر الحالي',
      value: amountFigure(s.monthRevenueEgp, ' ج.م'),
      icon: 'dollar',
      trend: `${amountFigure(s.todayRevenueEgp, ' ج.م')} اليوم`,
      trendDirection: 'up',
      badgeText: 'إجمالي المبيعات',
      color: 'blue',
    },
    {
      title: 'الطلبات الجارية في الورشة',
      value: countFigure(s.activeOrdersCount, ' طلبية'),
      icon: 'cart',
      trend: countFigure(s.todayOrdersCount, ' طلب اليوم'),
      trendDirection: 'up',
      badgeText: 'قيد التشغيل',
      color: 'emerald',
    },
    {
      title: 'الرصيد الكلي بالخزينة',
      value: amountFigure(treasury.totalTreasuryEgp, ' ج.م'),
      icon: 'wallet',
      trend: `${amountFigure(treasury.cashEgp, ' ج.م')} نقداً`,
      trendDirection: 'up',
      badgeText: 'إجمالي الأرصدة',
      color: 'amber',
    },
    {
      title: 'أصناف تحت حد الطلب',
      value: countFigure(s.lowStockCount, ' صنف'),
      icon: 'warning',
      trend: 'تنبيه المخزون',
      trendDirection: 'down',
      badgeText: 'إعادة شراء',
      color: 'rose',
    },
    {
      title: 'العملاء النشطون',
      value: countFigure(s.totalCustomers, ' عميل'),
      icon: 'userPlus',
      trend: 'إجمالي السجل',
      trendDirection: 'up',
      badgeText: 'مسجلون',
      color: 'blue',
    },
    {
      title: 'مديونيات غير محصّلة',
      value: amountFigure(s.outstandingEgp, ' ج.م'),
      icon: 'receipt',
      trend: `${countFigure(s.pendingPaymentsCount, ' طلب')} بانتظار السداد`,
      trendDirection: 'up',
      badgeText: 'ذمم مدينة',
      color: 'rose',
    },
    {
      title: 'طلبات اليوم',
      value: countFigure(s.todayOrdersCount, ' طلب اليوم'),
      icon: 'packagePlus',
      trend: `${countFigure(s.activeOrdersCount, ' طلبية')} جارية`,
      trendDirection: 'up',
      badgeText: 'طلبيات اليوم',
      color: 'emerald',
    },
    {
      title: 'مبيعات اليوم',
      value: amountFigure(s.todayRevenueEgp, ' ج.م'),
      icon: 'sparkles',
      trend: 'حركة اليوم',
      trendDirection: 'up',
      badgeText: 'إيرادات اليوم',
      color: 'amber',
    },
  ];
}

export interface SalesPoint {
  label: string;
  value: number;
}

export const SAMPLE_WEEK: readonly SalesPoint[] = [
  { label: 'السبت', value: 32000 },
  { label: 'الأحد', value: 48500 },
  { label: 'الاثنين', value: 41200 },
  { label: 'الثلاثاء', value: 56000 },
  { label: 'الأربعاء', value: 39000 },
  { label: 'الخميس', value: 64500 },
  { label: 'الجمعة', value: 28000 },
];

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

/** The sales chart's points: the service's days when it sent any, else the sample week. */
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

/** An order of GET /api/v1/orders as the dashboard reads it; older services used camelCase names. */
export interface DashboardOrder {
  id?: string | number;
  order_number?: string;
  orderNumber?: string;
  customer_name?: string;
  customerName?: string;
  workType?: string;
  itemDescription?: string;
  total_amount_piastres?: number | null;
  totalAmountEgp?: string | number | null;
  status?: string;
  created_at?: string | null;
  createdAt?: string | null;
}

export interface OrderRow {
  key: string;
  number: string;
  customer: string;
  workType: string;
  total: string;
  statusText: string;
  hue: BadgeHue;
  date: string;
}

export const RECENT_ORDER_LIMIT = 8;

export const SAMPLE_ORDER_ROWS: readonly OrderRow[] = [
  {
    key: 'sample-1',
    number: 'ORD-2026-08-0101',
    customer: 'شركة الدلتا للدعاية والإعلان',
    workType: 'طباعة بانر أوت دور (3×2 متر)',
    statusText: 'قيد التنفيذ',
    hue: 'amber',
    total: '1,450 ج.م',
    date: '٣٠ أغسطس ٢٠٢٦',
  },
  {
    key: 'sample-2',
    number: 'ORD-2026-08-0102',
    customer: 'مكتبة النجاح — بيلا',
    workType: 'استيكر ملصق فينيل 1000 قطعة',
    statusText: 'جاهز للتسليم',
    hue: 'emerald',
    total: '850 ج.م',
    date: '٣٠ أغسطس ٢٠٢٦',
  },
  {
    key: 'sample-3',
    number: 'ORD-2026-08-0103',
    customer: 'معرض الأهرام للسيارات',
    workType: 'قص حروف أكريليك ليزر 5mm',
    statusText: 'جديد / تجهيز',
    hue: 'sky',
    total: '3,200 ج.م',
    date: '٢٩ أغسطس ٢٠٢٦',
  },
  {
    key: 'sample-4',
    number: 'ORD-2026-08-0104',
    customer: 'مؤسسة الشروق للملابس',
    workType: 'طباعة تيشرتات سبلميشن 50 قطعة',
    statusText: 'تم التسليم',
    hue: 'slate',
    total: '4,500 ج.م',
    date: '٢٩ أغسطس ٢٠٢٦',
  },
  {
    key: 'sample-5',
    number: 'ORD-2026-08-0105',
    customer: 'مطعم ومشويات السلطان',
    workType: 'منيو مقوى سلفان مط 200 نسخة',
    statusText: 'جاهز للتسليم',
    hue: 'emerald',
    total: '1,900 ج.م',
    date: '٢٨ أغسطس ٢٠٢٦',
  },
];

function orderTotal(order: DashboardOrder): string {
  if (typeof order.total_amount_piastres === 'number') return `${piastresToPounds(order.total_amount_piastres)} ج.م`;
  if (order.totalAmountEgp !== undefined && order.totalAmountEgp !== null && order.totalAmountEgp !== '') {
    return `${order.totalAmountEgp} ج.م`;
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
    workType: order.workType || order.itemDescription || 'طباعة وتصنيع',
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

export interface StagePoint {
  stage: string;
  count: number;
  color: string;
}

const STAGE_COLORS = ['#38bdf8', '#3b82f6', '#f59e0b', '#8b5cf6', '#10b981', '#f43f5e', '#14b8a6', '#64748b'];

/** Bars the chart has room for; the smaller stages beyond them share one bar. */
export const STAGE_BARS = 6;
export const OTHER_STAGES = 'مراحل أخرى';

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

export interface StockAlert {
  name: string;
  current: string;
  minimum: string;
  unit: string;
  percent: number;
  tag: string;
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
      tag: quantity <= 0 ? 'نفد' : percent <= 25 ? 'حرج' : 'منخفض',
    };
  });
}

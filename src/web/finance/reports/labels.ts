import { formatThousandths } from '../../core/ui/format';
import type { CashFlowSummary, ReportPeriod, ReportTab } from './types';

// Every text of the reports screen: its header, periods and tabs, each tab's headings,
// figures and columns, its product type labels (other screens word them differently)
// and the growth figures of the monthly statement.

const PRODUCT_TYPE_LABELS: Record<string, string> = {
  BANNER: 'طباعة بانر / فليكس',
  LASER: 'قص ليزر ومجاميع',
  WEDDING_HANDMADE: 'هدايا وكروت هاند ميد',
  STICKER: 'طباعة ملصقات واستيكر',
  VINYL: 'فينيل مفرغ',
  TSHIRT: 'طباعة تيشرتات',
  MUG: 'طباعة مجات وسيراميك',
};

export function productTypeLabel(code: string): string {
  return PRODUCT_TYPE_LABELS[code] ?? code;
}

/** Zero counts as growth; a fall keeps the number's own minus sign. */
export function isGrowth(growthPercent: number): boolean {
  return growthPercent >= 0;
}

export function growthChipText(growthPercent: number): string {
  return isGrowth(growthPercent) ? `▲ +${growthPercent}%` : `▼ ${growthPercent}%`;
}

/** The badge's word and its figure, kept apart so the figure can be set left to right. */
export function growthBadgeParts(growthPercent: number): readonly [string, string] {
  return isGrowth(growthPercent) ? ['نمو ', `+${growthPercent}%`] : ['تراجع ', `${growthPercent}%`];
}

export function growthBadgeText(growthPercent: number): string {
  return growthBadgeParts(growthPercent).join('');
}

/** A ranking's quantity: thousandths of a unit as units with two decimals. */
export function quantityText(totalQtyScaled: number, unit?: string): string {
  return `${formatThousandths(totalQtyScaled, 2)} ${unit ?? 'وحدة'}`;
}

export const REPORTS_TEXT = {
  loading: 'جاري تحميل التقارير وقائمة الدخل المحاسبية...',
  title: 'تقارير الأرباح وقائمة الدخل المحاسبية',
  subtitle: 'تحليل قائمة الدخل الشهري (P&L)، الأكثر مبيعاً، أفضل العملاء، والتحصيل النقدي',
  period: 'الفترة الزمنية للتحليل:',
  loadFailed: 'تعذر تحميل التقارير',
} as const;

export const PERIOD_BUTTONS: ReadonlyArray<readonly [ReportPeriod, string]> = [
  ['THIS_MONTH', 'هذا الشهر'],
  ['LAST_3_MONTHS', 'آخر 3 أشهر'],
  ['FULL_YEAR', 'السنة الحالية كاملة'],
];

export const REPORT_TABS: ReadonlyArray<readonly [ReportTab, string]> = [
  ['pnl', '📊 قائمة الدخل الشهري (Monthly P&L)'],
  ['cashflow', '💵 التسوية والتدفق النقدي (Cash Flow)'],
  ['products', '🏆 الأكثر مبيعاً (Top Products)'],
  ['customers', '⭐ أفضل العملاء (Top Customers)'],
  ['orderInspector', '🔍 فحص ربحية طلبية محددة'],
];

export const PNL_TEXT = {
  revenue: 'إيرادات مبيعات الشهر',
  cogs: 'تكلفة الخامات المباشرة (COGS)',
  expenses: 'المصروفات التشغيلية',
  netProfit: 'صافي أرباح النشاط',
  region: 'مقارنة قائمة الدخل',
  comparison: 'مقارنة قائمة الدخل بالشهر السابق (Month-over-Month Comparison)',
  item: 'البند المحاسبي',
  currentMonth: (month: string) => `الشهر الحالي (${month})`,
  previousMonth: (month: string) => `الشهر السابق (${month})`,
  change: 'معدل التغير MoM',
  revenueRow: 'إجمالي إيرادات المبيعات',
  revenueBadge: 'مباشر',
  cogsRow: 'تكلفة الخامات المستهلكة (COGS)',
  cogsBadge: 'تكلفة مباعة',
  expensesRow: 'المصروفات التشغيلية (ثابتة ومتغيرة)',
  expensesBadge: 'مصروف تشغيلي',
  shiftDifferencesRow: 'فروق الورديات (عجز وزيادة الدرج)',
  shiftDifferencesBadge: 'فروق عد النقدية',
  netProfitRow: 'صافي الأرباح النهائية',
} as const;

export const CASH_FLOW_TEXT = {
  byMethod: 'إجمالي النقدية المحصلة حسب وسيلة الدفع',
  totalCollected: 'إجمالي المقبوضات المحصلة فعلياً',
  outstandingHeading: 'حالة المستحقات غير المحصلة (العملاء الآجل)',
  outstanding: 'إجمالي الديون الآجلة المستحقة طرف العملاء',
  outstandingNote: 'مجمعة من كافة الطلبيات المكتملة وغير المسددة بالكامل حتى تاريخه',
} as const;

/** The collected cash's lines, one for each payment method. */
export const CASH_FLOW_METHODS: ReadonlyArray<readonly [keyof CashFlowSummary['byMethod'], string]> = [
  ['cashEgp', '💵 نقداً بالخزينة (كاش)'],
  ['vodafoneCashEgp', '📱 فودافون كاش (Vodafone Cash)'],
  ['instaPayEgp', '⚡ إنستا باي (InstaPay)'],
  ['bankTransferEgp', '🏦 تحويل بنكي مباشر'],
];

export const TOP_PRODUCTS_TEXT = {
  title: 'أعلى 10 منتجات وخدمات من حيث المبيعات والإيراد',
  empty: 'لا توجد بيانات مبيعات في الفترة المختارة',
  orders: (count: number) => `${count} طلبيات`,
} as const;

export const TOP_PRODUCTS_COLUMNS = ['#', 'فئة المنتج / الخدمة', 'عدد الطلبيات', 'إجمالي الكمية المباعة', 'إجمالي الإيراد (جنيه)'] as const;

export const TOP_CUSTOMERS_TEXT = {
  title: 'أعلى 10 عملاء من حيث إجمالي المبيعات الآجلة والنقدية',
  empty: 'لا توجد بيانات عملاء في الفترة المختارة',
  orders: (count: number) => `${count} طلبية`,
} as const;

export const TOP_CUSTOMERS_COLUMNS = [
  '#',
  'اسم العميل',
  'رقم الهاتف',
  'عدد الطلبات',
  'إجمالي قيمة التعامل',
  'المستحقات غير المحصلة',
] as const;

export const INSPECTOR_TEXT = {
  heading: 'فحص وتكلفة خامات أرباح طلبية محددة',
  order: 'رقم الطلب',
  noChoice: '-- اختر رقم الطلب للفحص التحليلي --',
  choice: (orderNumber: string, customerName: string) => `${orderNumber} - ${customerName}`,
  orderId: (orderId: string | number) => `معرف الطلب: ${orderId}`,
  orderIdLabel: 'معرف الطلب: ',
  materialsHeading: 'خامات الطلبية',
  materialName: 'الخامة',
  materialQuantity: 'الكمية المستهلكة',
  materialCostColumn: 'التكلفة',
  revenue: 'إيراد الفاتورة',
  materialCost: 'التكلفة الفعلية/التاريخية للخامات',
  externalCost: 'تكلفة الخدمات الخارجية',
  grossProfit: 'مجمل ربح الطلبية',
  empty: 'اختر طلبية من القائمة أعلاه لعرض التفاصيل والتكلفة التاريخية للربح',
  failed: 'تعذر تحميل ربحية هذه الطلبية',
} as const;

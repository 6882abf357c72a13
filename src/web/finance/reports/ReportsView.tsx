import { useEffect, useRef, useState, type ReactNode } from 'react';
import { directRequest, type DirectResult } from '../../core/api';
import { EmptyList, LoadFailure, LoadingCard, PageHeader, TabBar } from '../../core/ui';
import { growthBadgeParts, growthChipText, isGrowth, productTypeLabel, quantityText } from './labels';
import { PERIOD_BUTTONS, periodDates, type ReportPeriod } from './period';

export interface PnlMonth {
  monthStr: string;
  revenueEgp: string;
  cogsEgp: string;
  expensesEgp: string;
  netProfitEgp: string;
}

export interface MonthlyPnl {
  currentMonth: PnlMonth;
  previousMonth: PnlMonth;
  growthPercent: number;
}

export interface CashFlowSummary {
  byMethod: { cashEgp: string; vodafoneCashEgp: string; instaPayEgp: string; bankTransferEgp: string };
  totalCollectedEgp: string;
  outstandingEgp: string;
}

export interface TopProductRow {
  productType: string;
  orderCount: number;
  totalQtyScaled: number;
  totalRevenueEgp: string;
}

export interface TopCustomerRow {
  customerName: string;
  customerPhone: string;
  orderCount: number;
  totalRevenueEgp: string;
  totalOutstandingEgp: string;
}

export interface OrderProfitability {
  orderId: string | number;
  orderNumber: string;
  revenueEgp: string;
  materialCostEgp: string;
  externalServiceCostEgp: string;
  grossProfitEgp: string;
}

interface OrderChoice {
  id: string | number;
  order_number: string;
  customer_name: string;
}

type ReportTab = 'pnl' | 'cashflow' | 'products' | 'customers' | 'orderInspector';

const TABS: ReadonlyArray<readonly [ReportTab, string]> = [
  ['pnl', '📊 قائمة الدخل الشهري (Monthly P&L)'],
  ['cashflow', '💵 التسوية والتدفق النقدي (Cash Flow)'],
  ['products', '🏆 الأكثر مبيعاً (Top Products)'],
  ['customers', '⭐ أفضل العملاء (Top Customers)'],
  ['orderInspector', '🔍 فحص ربحية طلبية محددة'],
];

/** A read the screen cannot do without: no answer, no JSON, or the service's own failure. */
function failedRead(result: DirectResult): boolean {
  return result.kind === 'unreachable' || result.kind === 'not-json' || (result.kind === 'refused' && result.status >= 500);
}

/** A request that never reached a readable answer fails the whole load. */
function failureOf(result: DirectResult): unknown {
  if (result.kind === 'unreachable') return result.error;
  if (result.kind === 'not-json') return new Error(`Answer with status ${result.status} is not JSON`);
  return undefined;
}

export function ReportsView({ token }: { token: string }) {
  const [tab, setTab] = useState<ReportTab>('pnl');
  const [loading, setLoading] = useState(true);
  const [period, setPeriod] = useState<ReportPeriod>('THIS_MONTH');
  const [pnl, setPnl] = useState<MonthlyPnl | null>(null);
  const [cashFlow, setCashFlow] = useState<CashFlowSummary | null>(null);
  const [topProducts, setTopProducts] = useState<TopProductRow[]>([]);
  const [topCustomers, setTopCustomers] = useState<TopCustomerRow[]>([]);
  const [orders, setOrders] = useState<OrderChoice[]>([]);
  const [chosenOrder, setChosenOrder] = useState('');
  const [profitability, setProfitability] = useState<OrderProfitability | null>(null);
  const [loadFailure, setLoadFailure] = useState<DirectResult | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [attempt, setAttempt] = useState(0);
  // Only the latest load may write: a slow answer for a period the user has
  // already left must not overwrite the newer one.
  const loadGeneration = useRef(0);

  useEffect(() => {
    const generation = ++loadGeneration.current;
    const current = () => generation === loadGeneration.current;
    setLoading(true);
    const { dateFrom, dateTo } = periodDates(period);
    const range = `dateFrom=${dateFrom}&dateTo=${dateTo}&limit=10`;
    void (async () => {
      const [pnlAnswer, cashAnswer, productsAnswer, customersAnswer, ordersAnswer] = await Promise.all([
        directRequest<MonthlyPnl>('/api/v1/reports/monthly-pnl', { token }),
        directRequest<CashFlowSummary>('/api/v1/reports/cash-flow', { token }),
        directRequest<TopProductRow[] | null>(`/api/v1/reports/top-products?${range}`, { token }),
        directRequest<TopCustomerRow[] | null>(`/api/v1/reports/top-customers?${range}`, { token }),
        directRequest<{ items?: OrderChoice[] } | null>('/api/v1/orders', { token }),
      ]);
      if (!current()) return;
      const answers = [pnlAnswer, cashAnswer, productsAnswer, customersAnswer, ordersAnswer];
      const failed = answers.find(failedRead);
      if (failed !== undefined) {
        console.error('[ReportsView] Error loading reports:', failureOf(failed) ?? `HTTP ${'status' in failed ? failed.status : '?'}`);
        setLoadFailure(failed);
      } else {
        setLoadFailure(null);
        setLoaded(true);
        if (pnlAnswer.kind === 'ok') setPnl(pnlAnswer.data);
        if (cashAnswer.kind === 'ok') setCashFlow(cashAnswer.data);
        if (productsAnswer.kind === 'ok') setTopProducts(productsAnswer.data ?? []);
        if (customersAnswer.kind === 'ok') setTopCustomers(customersAnswer.data ?? []);
        if (ordersAnswer.kind === 'ok') setOrders(ordersAnswer.data?.items ?? []);
      }
      setLoading(false);
    })();
  }, [token, period, attempt]);

  async function inspect(orderId: string) {
    setChosenOrder(orderId);
    if (orderId === '') return;
    // Each pick shows whichever answer arrives last; the heading names the
    // order the figures belong to.
    const answer = await directRequest<OrderProfitability>(`/api/v1/reports/profitability/order/${encodeURIComponent(orderId)}`, { token });
    if (answer.kind === 'ok') setProfitability(answer.data);
    else if (answer.kind !== 'refused') console.error('[ReportsView] Error loading order profitability:', failureOf(answer));
  }

  if (loading && !loadFailure) return <LoadingCard text="جاري تحميل التقارير وقائمة الدخل المحاسبية..." />;

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="تقارير الأرباح وقائمة الدخل المحاسبية"
        subtitle="تحليل قائمة الدخل الشهري (P&L)، الأكثر مبيعاً، أفضل العملاء، والتحصيل النقدي"
      />

      <div className="erp-card flex flex-wrap items-center gap-3 p-4">
        <span className="text-sm font-bold text-slate-600">الفترة الزمنية للتحليل:</span>
        {PERIOD_BUTTONS.map(([code, label]) => (
          <button
            key={code}
            type="button"
            aria-pressed={period === code}
            className={period === code ? 'btn-primary' : 'btn-secondary'}
            onClick={() => setPeriod(code)}
          >
            {label}
          </button>
        ))}
      </div>

      {loadFailure && (
        <LoadFailure title="تعذر تحميل التقارير" failure={loadFailure} onRetry={() => setAttempt((n) => n + 1)} compact={loaded} />
      )}

      <div className={`erp-card overflow-hidden${loaded ? '' : ' hidden'}`}>
        <div className="px-4">
          <TabBar<ReportTab> tabs={TABS} active={tab} onSelect={setTab} />
        </div>
        <div className="p-6">
          {tab === 'pnl' && pnl && <MonthlyStatement pnl={pnl} />}
          {tab === 'cashflow' && cashFlow && <CashFlow summary={cashFlow} />}
          {tab === 'products' && (
            <Ranking
              title="أعلى 10 منتجات وخدمات من حيث المبيعات والإيراد"
              empty="لا توجد بيانات مبيعات في الفترة المختارة"
              rows={topProducts.length}
            >
              <table className="qimo-table">
                <thead>
                  <tr>
                    <th>#</th>
                    <th>فئة المنتج / الخدمة</th>
                    <th>عدد الطلبيات</th>
                    <th>إجمالي الكمية المباعة</th>
                    <th>إجمالي الإيراد (جنيه)</th>
                  </tr>
                </thead>
                <tbody>
                  {topProducts.map((row, index) => (
                    <tr key={`${row.productType}-${index}`}>
                      <td className="font-bold text-slate-400">{index + 1}</td>
                      <td className="font-bold">{productTypeLabel(row.productType)}</td>
                      <td>{`${row.orderCount} طلبيات`}</td>
                      <td>{quantityText(row.totalQtyScaled)}</td>
                      <td className="font-bold text-emerald-700">{row.totalRevenueEgp}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </Ranking>
          )}
          {tab === 'customers' && (
            <Ranking
              title="أعلى 10 عملاء من حيث إجمالي المبيعات الآجلة والنقدية"
              empty="لا توجد بيانات عملاء في الفترة المختارة"
              rows={topCustomers.length}
            >
              <table className="qimo-table">
                <thead>
                  <tr>
                    <th>#</th>
                    <th>اسم العميل</th>
                    <th>رقم الهاتف</th>
                    <th>عدد الطلبات</th>
                    <th>إجمالي قيمة التعامل</th>
                    <th>المستحقات غير المحصلة</th>
                  </tr>
                </thead>
                <tbody>
                  {topCustomers.map((row, index) => (
                    <tr key={`${row.customerPhone}-${index}`}>
                      <td className="font-bold text-slate-400">{index + 1}</td>
                      <td className="font-bold">{row.customerName}</td>
                      <td dir="ltr" className="text-right">
                        {row.customerPhone}
                      </td>
                      <td>{`${row.orderCount} طلبية`}</td>
                      <td className="font-bold text-emerald-700">{row.totalRevenueEgp}</td>
                      <td className="font-bold text-rose-700">{row.totalOutstandingEgp}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </Ranking>
          )}
          {tab === 'orderInspector' && (
            <div className="flex flex-col gap-5">
              <div className="flex flex-col gap-3 md:flex-row md:items-center md:justify-between">
                <h3 className="text-base font-black text-slate-900">فحص وتكلفة خامات أرباح طلبية محددة</h3>
                <select
                  className="form-input md:max-w-md"
                  aria-label="رقم الطلب"
                  value={chosenOrder}
                  onChange={(e) => void inspect(e.target.value)}
                >
                  <option value="">-- اختر رقم الطلب للفحص التحليلي --</option>
                  {orders.map((order) => (
                    <option key={order.id} value={String(order.id)}>
                      {`${order.order_number} - ${order.customer_name}`}
                    </option>
                  ))}
                </select>
              </div>
              {profitability ? (
                <div className="flex flex-col gap-4">
                  <div className="flex flex-wrap items-baseline gap-3">
                    <h4 className="text-lg font-black text-slate-900">{profitability.orderNumber}</h4>
                    <span className="text-xs text-slate-500">{`معرف الطلب: ${profitability.orderId}`}</span>
                  </div>
                  <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-4">
                    <Figure label="إيراد الفاتورة" value={profitability.revenueEgp} tone="text-slate-900" />
                    <Figure label="التكلفة الفعلية/التاريخية للخامات" value={profitability.materialCostEgp} tone="text-amber-700" />
                    <Figure label="تكلفة الخدمات الخارجية" value={profitability.externalServiceCostEgp} tone="text-amber-700" />
                    <Figure label="مجمل ربح الطلبية" value={profitability.grossProfitEgp} tone="text-emerald-700" />
                  </div>
                </div>
              ) : (
                <EmptyList text="اختر طلبية من القائمة أعلاه لعرض التفاصيل والتكلفة التاريخية للربح" />
              )}
            </div>
          )}
        </div>
      </div>
    </div>
  );
}

function MonthlyStatement({ pnl }: { pnl: MonthlyPnl }) {
  const { currentMonth: current, previousMonth: previous, growthPercent } = pnl;
  const up = isGrowth(growthPercent);
  const [growthWord, growthFigure] = growthBadgeParts(growthPercent);
  const rows: ReadonlyArray<readonly [string, keyof PnlMonth, ReactNode]> = [
    ['إجمالي إيرادات المبيعات', 'revenueEgp', <span className="badge badge-info">مباشر</span>],
    ['تكلفة الخامات المستهلكة (COGS)', 'cogsEgp', <span className="badge badge-warning">تكلفة مباعة</span>],
    ['المصروفات التشغيلية (ثابتة ومتغيرة)', 'expensesEgp', <span className="badge badge-neutral">مصروف تشغيلي</span>],
  ];
  return (
    <div className="flex flex-col gap-6">
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-4">
        <Figure label="إيرادات مبيعات الشهر" value={current.revenueEgp} tone="text-slate-900" />
        <Figure label="تكلفة الخامات المباشرة (COGS)" value={current.cogsEgp} tone="text-amber-700" />
        <Figure label="المصروفات التشغيلية" value={current.expensesEgp} tone="text-rose-700" />
        <Figure label="صافي أرباح النشاط" value={current.netProfitEgp} tone="text-emerald-700">
          <span
            data-testid="growth-chip"
            dir="ltr"
            className={`rounded-full px-2 py-0.5 text-xs font-bold ${up ? 'bg-emerald-100 text-emerald-800' : 'bg-rose-100 text-rose-800'}`}
          >
            {growthChipText(growthPercent)}
          </span>
        </Figure>
      </div>
      <div className="overflow-x-auto" tabIndex={0} role="region" aria-label="مقارنة قائمة الدخل">
        <h3 className="mb-3 text-base font-black text-slate-900">مقارنة قائمة الدخل بالشهر السابق (Month-over-Month Comparison)</h3>
        <table className="qimo-table">
          <thead>
            <tr>
              <th>البند المحاسبي</th>
              <th>{`الشهر الحالي (${current.monthStr})`}</th>
              <th>{`الشهر السابق (${previous.monthStr})`}</th>
              <th>معدل التغير MoM</th>
            </tr>
          </thead>
          <tbody>
            {rows.map(([label, field, badge]) => (
              <tr key={field}>
                <td className="font-bold">{label}</td>
                <td>{current[field]}</td>
                <td>{previous[field]}</td>
                <td>{badge}</td>
              </tr>
            ))}
            <tr className="bg-blue-50 font-black">
              <td>صافي الأرباح النهائية</td>
              <td>{current.netProfitEgp}</td>
              <td>{previous.netProfitEgp}</td>
              <td>
                <span data-testid="growth-badge" className={`badge ${up ? 'badge-success' : 'badge-danger'}`}>
                  {growthWord}
                  <bdi dir="ltr">{growthFigure}</bdi>
                </span>
              </td>
            </tr>
          </tbody>
        </table>
      </div>
    </div>
  );
}

function CashFlow({ summary }: { summary: CashFlowSummary }) {
  const lines: ReadonlyArray<readonly [string, string]> = [
    ['💵 نقداً بالخزينة (كاش)', summary.byMethod?.cashEgp],
    ['📱 فودافون كاش (Vodafone Cash)', summary.byMethod?.vodafoneCashEgp],
    ['⚡ إنستا باي (InstaPay)', summary.byMethod?.instaPayEgp],
    ['🏦 تحويل بنكي مباشر', summary.byMethod?.bankTransferEgp],
  ];
  return (
    <div className="grid grid-cols-1 gap-6 lg:grid-cols-2">
      <div className="rounded-xl border border-slate-200 p-5">
        <h3 className="mb-4 text-base font-black text-slate-900">إجمالي النقدية المحصلة حسب وسيلة الدفع</h3>
        <ul className="flex flex-col gap-3">
          {lines.map(([label, value]) => (
            <li key={label} className="flex items-center justify-between gap-4 text-sm">
              <span className="font-semibold text-slate-600">{label}</span>
              <span className="font-bold text-slate-900">{value}</span>
            </li>
          ))}
        </ul>
        <div className="mt-4 flex items-center justify-between gap-4 border-t border-slate-200 pt-4">
          <span className="font-black text-slate-900">إجمالي المقبوضات المحصلة فعلياً</span>
          <span className="text-lg font-black text-emerald-700">{summary.totalCollectedEgp}</span>
        </div>
      </div>
      <div className="rounded-xl border border-rose-200 bg-rose-50 p-5">
        <h3 className="mb-4 text-base font-black text-rose-900">حالة المستحقات غير المحصلة (العملاء الآجل)</h3>
        <p className="text-sm font-semibold text-rose-800">إجمالي الديون الآجلة المستحقة طرف العملاء</p>
        <p className="mt-2 text-4xl font-black text-rose-700">{summary.outstandingEgp}</p>
        <p className="mt-3 text-xs text-rose-700">مجمعة من كافة الطلبيات المكتملة وغير المسددة بالكامل حتى تاريخه</p>
      </div>
    </div>
  );
}

function Ranking({ title, empty, rows, children }: { title: string; empty: string; rows: number; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-4">
      <h3 className="text-base font-black text-slate-900">{title}</h3>
      {rows === 0 ? (
        <EmptyList text={empty} />
      ) : (
        <div className="overflow-x-auto" tabIndex={0} role="region" aria-label={title}>
          {children}
        </div>
      )}
    </div>
  );
}

function Figure({ label, value, tone, children }: { label: string; value: string; tone: string; children?: ReactNode }) {
  return (
    <div className="rounded-xl border border-slate-200 bg-white p-4">
      <p className="text-xs font-bold text-slate-500">{label}</p>
      <div className="mt-2 flex flex-wrap items-center gap-2">
        <span className={`text-xl font-black ${tone}`}>{value}</span>
        {children}
      </div>
    </div>
  );
}

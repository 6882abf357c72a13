import type { TreasuryBalance } from './treasury';

export interface BalanceCardProps {
  balance: TreasuryBalance | null;
  /** Kept by the screen: the breakdown stays open over a reload. */
  showDetails: boolean;
  onToggleDetails: () => void;
  onAddMoney: () => void;
}

/** The actual cash balance, its breakdown on demand and the reconciliation alert. */
export function BalanceCard({ balance, showDetails, onToggleDetails, onAddMoney }: BalanceCardProps) {
  const breakdown = balance?.breakdown;
  const reconciliation = balance?.reconciliation;
  return (
    <section className="erp-card p-6" aria-label="الرصيد النقدي الفعلي">
      <div className="flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
        <div>
          <p className="flex items-center gap-2 text-sm font-bold text-slate-500">
            <span aria-hidden="true">💰</span>
            <span>الرصيد النقدي الفعلي بالحسابات (Real Cash Balance)</span>
          </p>
          <p className="mt-2 text-4xl font-black text-slate-900" data-testid="actual-balance">
            {balance ? balance.actualBalanceEgp : '0.00 جم'}
          </p>
          <p className="mt-2 text-xs text-slate-500">محسوب تلقائيًا من واقع التحصيلات الفعلية والإيداعات خصمًا منها المصروفات والمسحوبات</p>
        </div>
        <div className="flex flex-wrap gap-3">
          <button type="button" className="btn-primary" onClick={onAddMoney}>
            <span aria-hidden="true">💵+</span>
            <span>إضافة فلوس للخزينة يدويًا</span>
          </button>
          <button type="button" className="btn-secondary" onClick={onToggleDetails}>
            {showDetails ? 'إخفاء التفاصيل ▲' : 'عرض التفاصيل والخصم ▼'}
          </button>
        </div>
      </div>

      {showDetails && breakdown && (
        <div className="mt-6 grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-4">
          <BreakdownTile
            label="إجمالي التحصيلات من الطلبات (+)"
            value={breakdown.totalCollectionsEgp}
            caption="المبالغ المقبوضة فعلياً"
            tone="plus"
          />
          <BreakdownTile
            label="إيداعات الخزينة اليدوية (+)"
            value={breakdown.totalManualAdditionsEgp}
            caption="رأس المال والإمداد الخارجي"
            tone="plus"
          />
          <BreakdownTile label="المصروفات التشغيلية (−)" value={breakdown.totalExpensesEgp} caption="إيجار، رواتب، وصيانة" tone="minus" />
          <BreakdownTile
            label="مسحوبات المالك الشخصية (−)"
            value={breakdown.totalOwnerWithdrawalsEgp}
            caption="مسحوبات شخصية مستبعدة"
            tone="minus"
          />
        </div>
      )}

      {reconciliation && reconciliation.matches === false && (
        <div className="mt-6 rounded-xl border border-rose-200 bg-rose-50 p-4 text-sm text-rose-800" role="alert">
          <p className="font-black">⚠️ تنبيه مطابقة الخزينة (Reconciliation Discrepancy):</p>
          <p className="mt-1">
            {'الرصيد الفعلي المحسوب من الجداول: '}
            {reconciliation.computedBalanceEgp}
            {' | الرصيد المسجل المحفوظ: '}
            {reconciliation.storedBalanceEgp}
          </p>
          <p className="mt-1 font-bold">
            {'فرق الحسابات التراكمي: '}
            {reconciliation.discrepancyEgp}
          </p>
        </div>
      )}
    </section>
  );
}

function BreakdownTile({ label, value, caption, tone }: { label: string; value: string; caption: string; tone: 'plus' | 'minus' }) {
  const colour = tone === 'plus' ? 'border-emerald-200 bg-emerald-50 text-emerald-800' : 'border-rose-200 bg-rose-50 text-rose-800';
  return (
    <div className={`rounded-xl border p-4 ${colour}`}>
      <p className="text-xs font-bold">{label}</p>
      <p className="mt-1 text-xl font-black">{value}</p>
      <p className="mt-1 text-xs opacity-80">{caption}</p>
    </div>
  );
}

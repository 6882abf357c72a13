import { BALANCE_TEXT, TREASURY_TEXT } from './labels';
import type { TreasuryBalance } from './types';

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
    <section className="erp-card p-6" aria-label={BALANCE_TEXT.region}>
      <div className="flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
        <div>
          <p className="flex items-center gap-2 text-sm font-bold text-slate-500">
            <span aria-hidden="true">{BALANCE_TEXT.icon}</span>
            <span>{BALANCE_TEXT.heading}</span>
          </p>
          <p className="mt-2 text-4xl font-black text-slate-900" data-testid="actual-balance">
            {balance ? balance.actualBalanceEgp : BALANCE_TEXT.noBalance}
          </p>
          <p className="mt-2 text-xs text-slate-500">{BALANCE_TEXT.explanation}</p>
        </div>
        <div className="flex flex-wrap gap-3">
          <button type="button" className="btn-primary" onClick={onAddMoney}>
            <span aria-hidden="true">{TREASURY_TEXT.addMoneyIcon}</span>
            <span>{BALANCE_TEXT.addMoney}</span>
          </button>
          <button type="button" className="btn-secondary" onClick={onToggleDetails}>
            {showDetails ? BALANCE_TEXT.hideDetails : BALANCE_TEXT.showDetails}
          </button>
        </div>
      </div>

      {showDetails && breakdown && (
        <div className="mt-6 grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-4">
          <BreakdownTile
            label={BALANCE_TEXT.collections}
            value={breakdown.totalCollectionsEgp}
            caption={BALANCE_TEXT.collectionsCaption}
            tone="plus"
          />
          <BreakdownTile
            label={BALANCE_TEXT.additions}
            value={breakdown.totalManualAdditionsEgp}
            caption={BALANCE_TEXT.additionsCaption}
            tone="plus"
          />
          <BreakdownTile
            label={BALANCE_TEXT.expenses}
            value={breakdown.totalExpensesEgp}
            caption={BALANCE_TEXT.expensesCaption}
            tone="minus"
          />
          <BreakdownTile
            label={BALANCE_TEXT.withdrawals}
            value={breakdown.totalOwnerWithdrawalsEgp}
            caption={BALANCE_TEXT.withdrawalsCaption}
            tone="minus"
          />
        </div>
      )}

      {reconciliation && reconciliation.matches === false && (
        <div className="mt-6 rounded-xl border border-rose-200 bg-rose-50 p-4 text-sm text-rose-800" role="alert">
          <p className="font-black">{BALANCE_TEXT.mismatch}</p>
          <p className="mt-1">
            {BALANCE_TEXT.computed}
            {reconciliation.computedBalanceEgp}
            {BALANCE_TEXT.stored}
            {reconciliation.storedBalanceEgp}
          </p>
          <p className="mt-1 font-bold">
            {BALANCE_TEXT.discrepancy}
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

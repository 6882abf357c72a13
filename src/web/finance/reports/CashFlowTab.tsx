import { CASH_FLOW_METHODS, CASH_FLOW_TEXT } from './labels';
import type { CashFlowSummary } from './types';

/** The cash flow tab: the cash collected by payment method beside what customers still owe. */
export function CashFlowTab({ summary }: { summary: CashFlowSummary }) {
  return (
    <div className="grid grid-cols-1 gap-6 lg:grid-cols-2">
      <div className="rounded-xl border border-slate-200 p-5">
        <h3 className="mb-4 text-base font-black text-slate-900">{CASH_FLOW_TEXT.byMethod}</h3>
        <ul className="flex flex-col gap-3">
          {CASH_FLOW_METHODS.map(([field, label]) => (
            <li key={label} className="flex items-center justify-between gap-4 text-sm">
              <span className="font-semibold text-slate-600">{label}</span>
              <span className="font-bold text-slate-900">{summary.byMethod?.[field]}</span>
            </li>
          ))}
        </ul>
        <div className="mt-4 flex items-center justify-between gap-4 border-t border-slate-200 pt-4">
          <span className="font-black text-slate-900">{CASH_FLOW_TEXT.totalCollected}</span>
          <span className="text-lg font-black text-emerald-700">{summary.totalCollectedEgp}</span>
        </div>
      </div>
      <div className="rounded-xl border border-rose-200 bg-rose-50 p-5">
        <h3 className="mb-4 text-base font-black text-rose-900">{CASH_FLOW_TEXT.outstandingHeading}</h3>
        <p className="text-sm font-semibold text-rose-800">{CASH_FLOW_TEXT.outstanding}</p>
        <p className="mt-2 text-4xl font-black text-rose-700">{summary.outstandingEgp}</p>
        <p className="mt-3 text-xs text-rose-700">{CASH_FLOW_TEXT.outstandingNote}</p>
      </div>
    </div>
  );
}

import type { ReactNode } from 'react';
import { ExportButton } from '../../core/export';
import { pnlTable } from './pnlExport';
import { growthBadgeParts, growthChipText, isGrowth, PNL_TEXT } from './labels';
import { Figure } from './ReportParts';
import type { MonthlyPnl, PnlMonth } from './types';

/** The monthly statement tab: this month's headline figures and the comparison with the month before. */
export function MonthlyStatementTab({ pnl }: { pnl: MonthlyPnl }) {
  const { currentMonth: current, previousMonth: previous, growthPercent } = pnl;
  const up = isGrowth(growthPercent);
  const [growthWord, growthFigure] = growthBadgeParts(growthPercent);
  // Each row shows its own change when the service gives it, else its fixed tag.
  const change = (percent: number | undefined, tag: ReactNode) =>
    typeof percent === 'number' ? (
      <bdi dir="ltr" className="font-bold">
        {percent >= 0 ? `+${percent}%` : `${percent}%`}
      </bdi>
    ) : (
      tag
    );
  const rows: Array<readonly [string, keyof PnlMonth, ReactNode]> = [
    [
      PNL_TEXT.revenueRow,
      'revenueEgp',
      change(pnl.revenueGrowthPercent, <span className="badge badge-info">{PNL_TEXT.revenueBadge}</span>),
    ],
    [PNL_TEXT.cogsRow, 'cogsEgp', change(pnl.cogsGrowthPercent, <span className="badge badge-warning">{PNL_TEXT.cogsBadge}</span>)],
    [
      PNL_TEXT.expensesRow,
      'expensesEgp',
      change(pnl.expensesGrowthPercent, <span className="badge badge-neutral">{PNL_TEXT.expensesBadge}</span>),
    ],
  ];
  // Drawer surpluses and shortages count in the net figure, so they get a line of their own.
  if (current.shiftDifferencesEgp !== undefined) {
    rows.push([
      PNL_TEXT.shiftDifferencesRow,
      'shiftDifferencesEgp',
      <span className="badge badge-neutral">{PNL_TEXT.shiftDifferencesBadge}</span>,
    ]);
  }
  return (
    <div className="flex flex-col gap-6">
      <div className="flex justify-end">
        <ExportButton build={() => pnlTable(pnl)} />
      </div>
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-4">
        <Figure label={PNL_TEXT.revenue} value={current.revenueEgp} tone="text-slate-900" />
        <Figure label={PNL_TEXT.cogs} value={current.cogsEgp} tone="text-amber-700" />
        <Figure label={PNL_TEXT.expenses} value={current.expensesEgp} tone="text-rose-700" />
        <Figure label={PNL_TEXT.netProfit} value={current.netProfitEgp} tone="text-emerald-700">
          <span
            data-testid="growth-chip"
            dir="ltr"
            className={`rounded-full px-2 py-0.5 text-xs font-bold ${up ? 'bg-emerald-100 text-emerald-800' : 'bg-rose-100 text-rose-800'}`}
          >
            {growthChipText(growthPercent)}
          </span>
        </Figure>
      </div>
      <div className="overflow-x-auto" tabIndex={0} role="region" aria-label={PNL_TEXT.region}>
        <h3 className="mb-3 text-base font-black text-slate-900">{PNL_TEXT.comparison}</h3>
        {pnl.comparisonNote && (
          <p className="mb-3 text-xs text-slate-600" data-testid="comparison-note">
            {pnl.comparisonNote}
          </p>
        )}
        <table className="qimo-table">
          <thead>
            <tr>
              <th>{PNL_TEXT.item}</th>
              <th>{PNL_TEXT.currentMonth(current.monthStr)}</th>
              <th>{PNL_TEXT.previousMonth(previous.monthStr)}</th>
              <th>{PNL_TEXT.change}</th>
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
              <td>{PNL_TEXT.netProfitRow}</td>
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

// The monthly statement as a spreadsheet: this month beside the one before.
import type { CsvTable } from '../../core/export';
import { piastresToPounds } from '../../core/ui';
import type { MonthlyPnl, PnlMonth } from './types';

type Figure = 'revenue' | 'cogs' | 'expenses' | 'shiftDifferences' | 'netProfit';

/** Pounds as a plain number: from the piastres when the service sends them, else from the display text. */
function plain(month: PnlMonth, figure: Figure): string {
  const piastres = (month as unknown as Record<string, unknown>)[`${figure}Piastres`];
  if (typeof piastres === 'number') return piastresToPounds(piastres);
  const text = String(month[`${figure}Egp`] ?? '');
  return /-?\d+(\.\d+)?/.exec(text.replace(/,/g, ''))?.[0] ?? '';
}

const ROWS: ReadonlyArray<readonly [string, Figure]> = [
  ['إيرادات المبيعات (جنيه)', 'revenue'],
  ['تكلفة الخامات المباشرة (جنيه)', 'cogs'],
  ['المصروفات التشغيلية (جنيه)', 'expenses'],
  ['فروق الورديات (جنيه)', 'shiftDifferences'],
  ['صافي الأرباح (جنيه)', 'netProfit'],
];

export function pnlTable(pnl: MonthlyPnl): CsvTable {
  const { currentMonth: current, previousMonth: previous } = pnl;
  return {
    fileName: `monthly-pnl-${(current as unknown as { month?: string }).month ?? 'current'}.csv`,
    headers: ['البند', current.monthStr, previous.monthStr],
    rows: [
      ...ROWS.map(([label, figure]) => [label, plain(current, figure), plain(previous, figure)]),
      ['نسبة تغير صافي الربح %', pnl.growthPercent, ''],
    ],
  };
}

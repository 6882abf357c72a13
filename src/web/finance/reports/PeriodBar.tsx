import { PERIOD_BUTTONS, REPORTS_TEXT } from './labels';
import type { ReportPeriod } from './types';

/** The period the rankings cover: one pressed button among three. */
export function PeriodBar({ period, onPeriod }: { period: ReportPeriod; onPeriod: (period: ReportPeriod) => void }) {
  return (
    <div className="erp-card flex flex-wrap items-center gap-3 p-4">
      <span className="text-sm font-bold text-slate-600">{REPORTS_TEXT.period}</span>
      {PERIOD_BUTTONS.map(([code, label]) => (
        <button
          key={code}
          type="button"
          aria-pressed={period === code}
          className={period === code ? 'btn-primary' : 'btn-secondary'}
          onClick={() => onPeriod(code)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

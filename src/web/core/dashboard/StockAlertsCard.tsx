import { WarningIcon } from '../ui/icons';
import { CardHeading } from './CardHeading';
import { DEMO_TAG, STOCK_TEXT } from './labels';
import { SAMPLE_STOCK_ALERTS } from './samples';
import type { StockAlert } from './types';

/** Materials to buy again: the shop's own when the summary carries them (`alerts`), else the fixed five, tagged. */
export function StockAlertsCard({
  alerts = null,
  onNavigate,
}: {
  alerts?: readonly StockAlert[] | null;
  onNavigate?: (id: string) => void;
}) {
  const live = alerts !== null;
  const shown = live ? alerts : SAMPLE_STOCK_ALERTS;
  return (
    <section className="erp-card flex min-w-0 flex-col p-6 @6xl:col-span-5" data-testid="stock-alerts">
      <CardHeading
        icon={WarningIcon}
        iconClass="text-amber-500"
        title={STOCK_TEXT.title}
        caption={STOCK_TEXT.caption}
        aside={
          <span className="flex items-center gap-2">
            {!live && <span className="badge badge-warning">{DEMO_TAG}</span>}
            {onNavigate && (
              <button
                type="button"
                className="cursor-pointer text-sm font-bold text-blue-600 hover:text-blue-700"
                onClick={() => onNavigate('inventory')}
              >
                {STOCK_TEXT.store}
              </button>
            )}
          </span>
        }
      />
      {live && shown.length === 0 && <p className="py-6 text-center text-sm font-semibold text-slate-500">{STOCK_TEXT.empty}</p>}
      <ul className="grid gap-3 @3xl:grid-cols-2 @6xl:grid-cols-1">
        {shown.map((item) => {
          const critical = item.percent <= 25;
          return (
            <li key={item.name} className="rounded-xl border border-slate-100 bg-slate-50/60 p-3">
              <div className="mb-2 flex items-center justify-between gap-3">
                <span className="truncate text-sm font-bold text-slate-800" title={item.name}>
                  {item.name}
                </span>
                <span className={`badge ${critical ? 'badge-danger' : 'badge-warning'}`}>{item.tag}</span>
              </div>
              <div className="h-2 overflow-hidden rounded-full bg-slate-200">
                <div className={`h-full rounded-full ${critical ? 'bg-rose-500' : 'bg-amber-500'}`} style={{ width: `${item.percent}%` }} />
              </div>
              <div className="mt-2 flex justify-between text-xs text-slate-500">
                <span>
                  {STOCK_TEXT.remaining} {item.current} {item.unit}
                </span>
                <span>
                  {STOCK_TEXT.minimum} {item.minimum} {item.unit}
                </span>
              </div>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

import { ShoppingBagIcon } from '../ui/icons';
import { HUE_CLASSES, HUE_DOT_CLASSES } from '../ui/statusTable';
import { CardHeading } from './CardHeading';
import { DEMO_TAG, RECENT_COLUMNS, RECENT_TEXT } from './labels';
import type { OrderRow } from './types';

interface RecentOrdersCardProps {
  rows: OrderRow[];
  /** The rows are the built-in sample (the list could not be read), not the shop's orders. */
  sample?: boolean;
  onNavigate?: (id: string) => void;
}

export function RecentOrdersCard({ rows, sample = false, onNavigate }: RecentOrdersCardProps) {
  return (
    <section className="erp-card flex min-w-0 flex-col p-6 @6xl:col-span-7" data-testid="recent-orders">
      <CardHeading
        icon={ShoppingBagIcon}
        iconClass="text-blue-600"
        title={RECENT_TEXT.title}
        caption={RECENT_TEXT.caption}
        aside={
          <span className="flex items-center gap-2">
            {sample && <span className="badge badge-warning">{DEMO_TAG}</span>}
            {onNavigate && (
              <button
                type="button"
                className="cursor-pointer text-sm font-bold text-blue-600 hover:text-blue-700"
                onClick={() => onNavigate('orders')}
              >
                {RECENT_TEXT.showAll}
              </button>
            )}
          </span>
        }
      />
      {rows.length === 0 ? (
        <div className="flex flex-col items-center gap-3 py-6 text-center">
          <p className="text-sm font-semibold text-slate-600">{RECENT_TEXT.empty}</p>
          {onNavigate && (
            <button type="button" className="btn-secondary" onClick={() => onNavigate('orders')}>
              {RECENT_TEXT.firstOrder}
            </button>
          )}
        </div>
      ) : (
        <div className="-mx-6 overflow-x-auto" tabIndex={0} role="region" aria-label={RECENT_TEXT.table}>
          <table className="qimo-table">
            <thead>
              <tr>
                {RECENT_COLUMNS.map((column) => (
                  <th key={column}>{column}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.key}>
                  <td className="font-bold whitespace-nowrap text-blue-600">{row.number}</td>
                  <td className="min-w-36">{row.customer}</td>
                  <td className="min-w-36 text-slate-500">{row.workType}</td>
                  <td className="font-bold whitespace-nowrap">{row.total}</td>
                  <td>
                    <span
                      className={`inline-flex items-center gap-1.5 rounded-full border px-2.5 py-0.5 text-xs font-bold whitespace-nowrap ${HUE_CLASSES[row.hue]}`}
                    >
                      <span className={`h-1.5 w-1.5 rounded-full ${HUE_DOT_CLASSES[row.hue]}`} aria-hidden="true" />
                      {row.statusText}
                    </span>
                  </td>
                  <td className="whitespace-nowrap text-slate-500">{row.date}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

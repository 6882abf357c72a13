// Pieces of the order entry form that guide the cashier before the save: the
// estimated total of the lines as typed, and the offer of a registered
// customer whose phone was just typed in.
import { formatPiastres } from '../../core/ui/format';
import type { Customer } from '../customers/types';
import { estimateLines, type AreaPricing } from './lineTotals';
import type { OrderItemRequest } from './types';
import { PARTS_TEXT } from './labels';

/** "عميل مسجل بهذا الرقم: …، استخدامه؟" */
export function knownCustomerText(customer: Customer): string {
  return PARTS_TEXT.knownCustomer(customer.name ?? customer.phone ?? '');
}

export function EstimatedTotal({ items, byArea }: { items: readonly OrderItemRequest[]; byArea?: AreaPricing }) {
  const { piastres, incomplete } = estimateLines(items, byArea);
  return (
    <div
      className="flex flex-wrap items-baseline justify-between gap-2 rounded-xl border border-blue-100 bg-blue-50/60 px-4 py-3"
      data-testid="order-estimate"
    >
      <div>
        <p className="text-sm font-black text-slate-800">{PARTS_TEXT.estimate}</p>
        <p className="text-xs text-slate-600">{PARTS_TEXT.estimateNote}</p>
        {incomplete > 0 && <p className="text-xs font-bold text-amber-800">{PARTS_TEXT.incomplete(incomplete)}</p>}
      </div>
      <output className="text-xl font-black text-blue-800" aria-live="polite" aria-label={PARTS_TEXT.estimate}>
        {formatPiastres(piastres)}
      </output>
    </div>
  );
}

export function KnownCustomerOffer({ customer, onUse }: { customer: Customer; onUse: () => void }) {
  return (
    <div
      className="flex flex-wrap items-center justify-between gap-2 rounded-lg border border-amber-300 bg-amber-50 px-3 py-2 text-sm font-bold text-amber-900 sm:col-span-2"
      role="status"
    >
      <span>{knownCustomerText(customer)}</span>
      <button type="button" className="btn-secondary !py-1 text-xs" onClick={onUse}>
        {PARTS_TEXT.useCustomer}
      </button>
    </div>
  );
}

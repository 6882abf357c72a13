import type { Order } from './types';
import { COUNTER_TEXT } from './labels';

export type CounterAction = 'collect' | 'deliver';

interface CounterRowActionsProps {
  order: Order;
  /** Actions the service answered 404 to: it does not offer them yet. */
  unsupported: ReadonlySet<CounterAction>;
  /** The order whose delivery is on its way, if any. */
  delivering: boolean;
  onCollect: (order: Order) => void;
  onDeliver: (order: Order) => void;
  onReceipt: (order: Order) => void;
}

const BUTTON =
  'cursor-pointer rounded-lg border px-2.5 py-1.5 whitespace-nowrap text-xs font-bold disabled:cursor-not-allowed disabled:opacity-60';

/** The counter's row actions: collect while money remains, deliver when ready, print the receipt. */
export function CounterRowActions({ order, unsupported, delivering, onCollect, onDeliver, onReceipt }: CounterRowActionsProps) {
  const owes = order.status !== 'CANCELLED' && order.remaining_amount_piastres > 0;
  const ready = order.status === 'READY';
  return (
    <>
      {owes && (
        <button
          type="button"
          className={`${BUTTON} border-emerald-200 bg-emerald-50 text-emerald-700 hover:bg-emerald-100`}
          disabled={unsupported.has('collect')}
          title={unsupported.has('collect') ? COUNTER_TEXT.unsupported : COUNTER_TEXT.collectTip}
          onClick={() => onCollect(order)}
        >
          {unsupported.has('collect') ? COUNTER_TEXT.unsupported : COUNTER_TEXT.collect}
        </button>
      )}
      {ready && (
        <button
          type="button"
          className={`${BUTTON} border-indigo-200 bg-indigo-50 text-indigo-700 hover:bg-indigo-100`}
          disabled={unsupported.has('deliver') || delivering}
          title={unsupported.has('deliver') ? COUNTER_TEXT.unsupported : COUNTER_TEXT.deliverTip}
          onClick={() => onDeliver(order)}
        >
          {unsupported.has('deliver') ? COUNTER_TEXT.unsupported : COUNTER_TEXT.deliver}
        </button>
      )}
      <button
        type="button"
        className={`${BUTTON} border-slate-200 bg-white text-slate-700 hover:bg-slate-100`}
        title={COUNTER_TEXT.receiptTip}
        onClick={() => onReceipt(order)}
      >
        {COUNTER_TEXT.receipt}
      </button>
    </>
  );
}

import type { IconComponent } from '../../core/ui';
import { CancelIcon, CollectIcon, DeliverIcon, PrintIcon, TrashIcon } from '../../core/ui';
import type { Order } from './types';
import { COUNTER_TEXT, ORDERS_TEXT } from './labels';

export type CounterAction = 'collect' | 'deliver';

interface CounterRowActionsProps {
  order: Order;
  /** Actions the service answered 404 to: it does not offer them yet. */
  unsupported: ReadonlySet<CounterAction>;
  /** The order whose delivery is on its way, if any. */
  delivering: boolean;
  onCollect: (order: Order) => void;
  /** "تسليم": hands a settled order over; on one that owes money it opens "تحصيل وتسليم". */
  onDeliver: (order: Order) => void;
  onReceipt: (order: Order) => void;
}

// Square icon buttons whose name is their label (read out, and shown on hover):
// five of them fit the narrowest row at 1280 px.
const ICON_BUTTON =
  'inline-flex h-8 w-8 shrink-0 cursor-pointer items-center justify-center rounded-lg border disabled:cursor-not-allowed disabled:opacity-50';

const TONES = {
  collect: 'border-emerald-200 bg-emerald-50 text-emerald-700 hover:bg-emerald-100',
  deliver: 'border-indigo-200 bg-indigo-50 text-indigo-700 hover:bg-indigo-100',
  receipt: 'border-slate-200 bg-white text-slate-700 hover:bg-slate-100',
  cancel: 'border-amber-200 bg-amber-50 text-amber-700 hover:bg-amber-100',
  delete: 'border-red-200 bg-red-50 text-red-700 hover:bg-red-100',
} as const;

interface RowIconButtonProps {
  name: string;
  tip: string;
  icon: IconComponent;
  tone: keyof typeof TONES;
  disabled?: boolean;
  onClick: () => void;
}

export function RowIconButton({ name, tip, icon: Icon, tone, disabled = false, onClick }: RowIconButtonProps) {
  return (
    <button type="button" aria-label={name} title={tip} className={`${ICON_BUTTON} ${TONES[tone]}`} disabled={disabled} onClick={onClick}>
      <Icon />
    </button>
  );
}

/** The counter's row actions: collect while money remains, deliver when ready, print the receipt. */
export function CounterRowActions({ order, unsupported, delivering, onCollect, onDeliver, onReceipt }: CounterRowActionsProps) {
  const owes = order.status !== 'CANCELLED' && order.remaining_amount_piastres > 0;
  const ready = order.status === 'READY';
  const queued = order.queued !== undefined;
  const named = (action: CounterAction, name: string) => (unsupported.has(action) ? COUNTER_TEXT.unsupported : name);
  return (
    <>
      {owes && !queued && (
        <RowIconButton
          name={named('collect', COUNTER_TEXT.collect)}
          tip={named('collect', COUNTER_TEXT.collectTip)}
          icon={CollectIcon}
          tone="collect"
          disabled={unsupported.has('collect')}
          onClick={() => onCollect(order)}
        />
      )}
      {ready && (
        <RowIconButton
          name={named('deliver', COUNTER_TEXT.deliver)}
          tip={named('deliver', owes ? COUNTER_TEXT.deliverOwingTip : COUNTER_TEXT.deliverTip)}
          icon={DeliverIcon}
          tone="deliver"
          disabled={unsupported.has('deliver') || delivering}
          onClick={() => onDeliver(order)}
        />
      )}
      <RowIconButton
        name={COUNTER_TEXT.receipt}
        tip={queued ? COUNTER_TEXT.temporaryReceiptTip : COUNTER_TEXT.receiptTip}
        icon={PrintIcon}
        tone="receipt"
        onClick={() => onReceipt(order)}
      />
    </>
  );
}

/** Cancel (not on a cancelled, delivered or queued order) and delete (for those who may). */
export function ManageRowActions({
  order,
  onCancel,
  onDelete,
}: {
  order: Order;
  onCancel: (order: Order) => void;
  onDelete: ((order: Order) => void) | null;
}) {
  if (order.queued) return null;
  const cancellable = order.status !== 'CANCELLED' && order.status !== 'DELIVERED';
  return (
    <>
      {cancellable && (
        <RowIconButton
          name={ORDERS_TEXT.cancelAction}
          tip={ORDERS_TEXT.cancelTip}
          icon={CancelIcon}
          tone="cancel"
          onClick={() => onCancel(order)}
        />
      )}
      {onDelete && (
        <RowIconButton
          name={ORDERS_TEXT.deleteAction}
          tip={ORDERS_TEXT.deleteTip}
          icon={TrashIcon}
          tone="delete"
          onClick={() => onDelete(order)}
        />
      )}
    </>
  );
}

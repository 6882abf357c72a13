import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { SubmissionKey } from './ordersApi';
import { Modal, NumericInput, formatPiastres, piastresToPounds } from '../../core/ui';
import { COLLECT_METHODS, collectPayment, deliverOrder } from './counterActions';
import { scaled } from './lineTotals';
import { type Order, type PaymentMethod } from './types';
import { COLLECT_TEXT, paymentMethodLabel } from './labels';
import type { SignedInUser } from '../../core/auth';
import { DrawerSelect, withDrawer } from '../shifts';

interface CollectPaymentDialogProps {
  /** The order to collect on; the dialog is open while one is given. */
  order: Order | null;
  token: string;
  /** Who collects: cash goes into their own drawer, else the one they name. */
  user?: SignedInUser | null;
  onClose: () => void;
  /** The service recorded the collection: the amount as the service counted it (piastres), else as typed. */
  onCollected: (order: Order, collected: string) => void;
  /** The service does not know the endpoint yet. */
  onUnsupported: () => void;
  /** "تسليم" on an order that owes money: collect the remainder, then hand the order over. */
  deliverAfter?: boolean;
  /** A manager or the admin may hand over without collecting, after confirming the amount owed. */
  mayHandOverOwing?: boolean;
  /** The order was handed over (after the collection, or without it). */
  onDelivered?: (order: Order) => void;
  /** Money was collected but the order was not handed over: the list shows the new remainder. */
  onPaymentRecorded?: () => void;
}

/** Collects money on an order: the amount defaults to what remains, one key per submission. */
export function CollectPaymentDialog({
  order,
  token,
  user = null,
  onClose,
  onCollected,
  onUnsupported,
  deliverAfter = false,
  mayHandOverOwing = false,
  onDelivered,
  onPaymentRecorded,
}: CollectPaymentDialogProps) {
  // The order as the service answered a collection that was not followed by the handover.
  const [fresh, setFresh] = useState<Order | null>(null);
  const current = order && fresh?.id === order.id ? fresh : order;
  const [amount, setAmount] = useState('');
  const [confirmingOwing, setConfirmingOwing] = useState(false);
  // Collected already in this opening: a retry of the handover must not collect again.
  const [collected, setCollected] = useState(false);
  const deliveryKey = useRef(new SubmissionKey('DLV'));
  const [method, setMethod] = useState<PaymentMethod>('CASH');
  const [drawer, setDrawer] = useState('');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const key = useRef(new SubmissionKey('PAY'));
  const ids = useId();

  useEffect(() => {
    setFresh(null);
    if (!order) return;
    setAmount(piastresToPounds(order.remaining_amount_piastres));
    setMethod('CASH');
    setError('');
    setConfirmingOwing(false);
    setCollected(false);
    key.current = new SubmissionKey('PAY');
    deliveryKey.current = new SubmissionKey('DLV');
  }, [order]);

  /** Hands the order over; answers why it was not, or null (handed over, or the service lacks the action). */
  async function handOver(target: Order, confirmRemaining?: number): Promise<string | null> {
    const values = { orderId: target.id, confirmRemaining: confirmRemaining ?? null };
    const outcome = await deliverOrder(token, target.id, {
      idempotencyKey: deliveryKey.current.for(values),
      ...(confirmRemaining !== undefined ? { confirmRemaining } : {}),
    });
    if (outcome.kind === 'done') {
      deliveryKey.current.done();
      onDelivered?.(target);
    } else if (outcome.kind === 'unsupported') onUnsupported();
    return outcome.kind === 'failed' ? outcome.message : null;
  }

  async function handOverOwing() {
    if (!current || saving) return;
    setSaving(true);
    setError('');
    setError((await handOver(current, current.remaining_amount_piastres)) ?? '');
    setSaving(false);
  }

  // Collected, then not handed over: say what was taken and go on from the order as it now stands.
  function collectedOnly(before: Order, after: Order | null, typed: string, why: string) {
    const now = after ?? before;
    const taken = after ? formatPiastres(after.paid_amount_piastres - before.paid_amount_piastres) : COLLECT_TEXT.pounds(typed);
    setFresh(now);
    setError(COLLECT_TEXT.collectedNotDelivered(taken, why));
    if (now.remaining_amount_piastres > 0) {
      // Still owing: the next press collects again, under a new key.
      setCollected(false);
      setAmount(piastresToPounds(now.remaining_amount_piastres));
    }
    onPaymentRecorded?.();
  }

  async function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (!current || saving) return;
    if (!amount.trim()) {
      setError(COLLECT_TEXT.amountMissing);
      return;
    }
    // Handing over needs the whole remainder: a part would be taken and the handover refused.
    const typed = scaled(amount, 2);
    if (deliverAfter && !collected && typed !== null && typed < current.remaining_amount_piastres) {
      setError(COLLECT_TEXT.belowRemaining(formatPiastres(current.remaining_amount_piastres)));
      return;
    }
    setSaving(true);
    setError('');
    if (collected) {
      setError((await handOver(current)) ?? '');
      setSaving(false);
      return;
    }
    // The same values pressed again (after a lost answer) carry the same key, so they are taken once.
    const values = withDrawer({ orderId: current.id, amount, paymentMethod: method }, method, drawer);
    const outcome = await collectPayment(
      token,
      current.id,
      withDrawer({ amount, paymentMethod: method, idempotencyKey: key.current.for(values) }, method, drawer),
    );
    if (outcome.kind === 'done' && deliverAfter) {
      key.current.done();
      setCollected(true);
      const why = await handOver(outcome.order ?? current);
      setSaving(false);
      if (why !== null) collectedOnly(current, outcome.order, amount, why);
      return;
    }
    setSaving(false);
    if (outcome.kind === 'done') {
      key.current.done();
      const paidNow = outcome.order?.paid_amount_piastres;
      onCollected(
        current,
        typeof paidNow === 'number' ? formatPiastres(paidNow - current.paid_amount_piastres) : COLLECT_TEXT.pounds(amount),
      );
    } else if (outcome.kind === 'unsupported') {
      onUnsupported();
    } else {
      setError(outcome.message);
    }
  }

  return (
    <Modal open={order !== null} title={deliverAfter ? COLLECT_TEXT.deliverTitle : COLLECT_TEXT.title} onClose={onClose} size="md">
      {current && (
        <form onSubmit={handleSubmit} className="space-y-4">
          <dl className="grid grid-cols-2 gap-2 rounded-xl border border-slate-100 bg-slate-50 p-3 text-sm">
            <dt className="text-slate-500">{COLLECT_TEXT.orderNumber}</dt>
            <dd className="font-mono font-bold text-blue-600" dir="ltr">
              {current.order_number}
            </dd>
            <dt className="text-slate-500">{COLLECT_TEXT.customer}</dt>
            <dd className="font-semibold">{current.customer_name}</dd>
            <dt className="text-slate-500">{COLLECT_TEXT.total}</dt>
            <dd className="font-semibold">{formatPiastres(current.total_amount_piastres)}</dd>
            <dt className="text-slate-500">{COLLECT_TEXT.remaining}</dt>
            <dd className="font-bold text-red-600">{formatPiastres(current.remaining_amount_piastres)}</dd>
          </dl>
          <div>
            <label className="form-label" htmlFor={`${ids}-amount`}>
              {COLLECT_TEXT.amount}
            </label>
            <NumericInput id={`${ids}-amount`} required value={amount} onChange={setAmount} disabled={collected} />
          </div>
          <div>
            <label className="form-label" htmlFor={`${ids}-method`}>
              {COLLECT_TEXT.method}
            </label>
            <select
              id={`${ids}-method`}
              className="form-input"
              value={method}
              onChange={(event) => setMethod(event.target.value as PaymentMethod)}
            >
              {COLLECT_METHODS.map((code) => (
                <option key={code} value={code}>
                  {paymentMethodLabel(code)}
                </option>
              ))}
            </select>
          </div>
          {!collected && (
            <DrawerSelect id={`${ids}-drawer`} token={token} user={user} method={method} value={drawer} onChange={setDrawer} />
          )}
          {error && (
            <p role="alert" className="text-sm font-bold text-rose-600">
              ⚠ {error}
            </p>
          )}
          {deliverAfter && mayHandOverOwing && confirmingOwing && (
            <div
              className="space-y-2 rounded-xl border border-amber-300 bg-amber-50 p-3"
              role="alertdialog"
              aria-label={COLLECT_TEXT.owingTitle}
            >
              <p className="text-sm font-bold text-amber-900">
                {COLLECT_TEXT.owingQuestion(formatPiastres(current.remaining_amount_piastres))}
              </p>
              <div className="flex gap-2">
                <button type="button" className="btn-danger" disabled={saving} onClick={() => void handOverOwing()}>
                  {COLLECT_TEXT.owingConfirm(formatPiastres(current.remaining_amount_piastres))}
                </button>
                <button type="button" className="btn-secondary" onClick={() => setConfirmingOwing(false)}>
                  {COLLECT_TEXT.owingBack}
                </button>
              </div>
            </div>
          )}
          <div className="flex flex-wrap justify-end gap-3 pt-2">
            {deliverAfter && mayHandOverOwing && !collected && !confirmingOwing && (
              <button type="button" className="btn-secondary me-auto" disabled={saving} onClick={() => setConfirmingOwing(true)}>
                {COLLECT_TEXT.owingAction}
              </button>
            )}
            <button type="button" className="btn-secondary" onClick={onClose} disabled={saving}>
              {COLLECT_TEXT.cancel}
            </button>
            <button type="submit" className="btn-primary" disabled={saving}>
              {saving
                ? COLLECT_TEXT.saving
                : collected
                  ? COLLECT_TEXT.deliverRetry
                  : deliverAfter
                    ? COLLECT_TEXT.collectAndDeliver
                    : COLLECT_TEXT.confirm}
            </button>
          </div>
        </form>
      )}
    </Modal>
  );
}

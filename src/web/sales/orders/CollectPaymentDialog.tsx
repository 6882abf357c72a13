import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { SubmissionKey } from './ordersApi';
import { Modal, NumericInput, formatPiastres, piastresToPounds } from '../../core/ui';
import { COLLECT_METHODS, collectPayment, deliverOrder } from './counterActions';
import { type Order, type PaymentMethod } from './types';
import { COLLECT_TEXT, paymentMethodLabel } from './labels';

interface CollectPaymentDialogProps {
  /** The order to collect on; the dialog is open while one is given. */
  order: Order | null;
  token: string;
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
}

/** Collects money on an order: the amount defaults to what remains, one key per submission. */
export function CollectPaymentDialog({
  order,
  token,
  onClose,
  onCollected,
  onUnsupported,
  deliverAfter = false,
  mayHandOverOwing = false,
  onDelivered,
}: CollectPaymentDialogProps) {
  const [amount, setAmount] = useState('');
  const [confirmingOwing, setConfirmingOwing] = useState(false);
  // Collected already in this opening: a retry of the handover must not collect again.
  const [collected, setCollected] = useState(false);
  const deliveryKey = useRef(new SubmissionKey('DLV'));
  const [method, setMethod] = useState<PaymentMethod>('CASH');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const key = useRef(new SubmissionKey('PAY'));
  const ids = useId();

  useEffect(() => {
    if (!order) return;
    setAmount(piastresToPounds(order.remaining_amount_piastres));
    setMethod('CASH');
    setError('');
    setConfirmingOwing(false);
    setCollected(false);
    key.current = new SubmissionKey('PAY');
    deliveryKey.current = new SubmissionKey('DLV');
  }, [order]);

  async function handOver(target: Order, confirmRemaining?: number) {
    const values = { orderId: target.id, confirmRemaining: confirmRemaining ?? null };
    const outcome = await deliverOrder(token, target.id, {
      idempotencyKey: deliveryKey.current.for(values),
      ...(confirmRemaining !== undefined ? { confirmRemaining } : {}),
    });
    if (outcome.kind === 'done') {
      deliveryKey.current.done();
      onDelivered?.(target);
    } else if (outcome.kind === 'unsupported') onUnsupported();
    else setError(outcome.message);
  }

  async function handOverOwing() {
    if (!order || saving) return;
    setSaving(true);
    setError('');
    await handOver(order, order.remaining_amount_piastres);
    setSaving(false);
  }

  async function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (!order || saving) return;
    if (!amount.trim()) {
      setError(COLLECT_TEXT.amountMissing);
      return;
    }
    setSaving(true);
    setError('');
    if (collected) {
      await handOver(order);
      setSaving(false);
      return;
    }
    // The same values pressed again (after a lost answer) carry the same key, so they are taken once.
    const values = { orderId: order.id, amount, paymentMethod: method };
    const outcome = await collectPayment(token, order.id, { amount, paymentMethod: method, idempotencyKey: key.current.for(values) });
    if (outcome.kind === 'done' && deliverAfter) {
      key.current.done();
      setCollected(true);
      await handOver(order);
      setSaving(false);
      return;
    }
    setSaving(false);
    if (outcome.kind === 'done') {
      key.current.done();
      const paidNow = outcome.order?.paid_amount_piastres;
      onCollected(order, typeof paidNow === 'number' ? formatPiastres(paidNow - order.paid_amount_piastres) : COLLECT_TEXT.pounds(amount));
    } else if (outcome.kind === 'unsupported') {
      onUnsupported();
    } else {
      setError(outcome.message);
    }
  }

  return (
    <Modal open={order !== null} title={deliverAfter ? COLLECT_TEXT.deliverTitle : COLLECT_TEXT.title} onClose={onClose} size="md">
      {order && (
        <form onSubmit={handleSubmit} className="space-y-4">
          <dl className="grid grid-cols-2 gap-2 rounded-xl border border-slate-100 bg-slate-50 p-3 text-sm">
            <dt className="text-slate-500">{COLLECT_TEXT.orderNumber}</dt>
            <dd className="font-mono font-bold text-blue-600" dir="ltr">
              {order.order_number}
            </dd>
            <dt className="text-slate-500">{COLLECT_TEXT.customer}</dt>
            <dd className="font-semibold">{order.customer_name}</dd>
            <dt className="text-slate-500">{COLLECT_TEXT.total}</dt>
            <dd className="font-semibold">{formatPiastres(order.total_amount_piastres)}</dd>
            <dt className="text-slate-500">{COLLECT_TEXT.remaining}</dt>
            <dd className="font-bold text-red-600">{formatPiastres(order.remaining_amount_piastres)}</dd>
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
                {COLLECT_TEXT.owingQuestion(formatPiastres(order.remaining_amount_piastres))}
              </p>
              <div className="flex gap-2">
                <button type="button" className="btn-danger" disabled={saving} onClick={() => void handOverOwing()}>
                  {COLLECT_TEXT.owingConfirm(formatPiastres(order.remaining_amount_piastres))}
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

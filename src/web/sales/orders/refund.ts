// What cancelling an order pays back: the money the service holds for it by
// method, read when the cancel dialog opens, and the sentence that names it.
import { useEffect, useState } from 'react';
import { formatPiastres } from '../../core/ui';
import { readOrderDetail } from './ordersApi';
import type { CollectedAmount, Order } from './types';
import { ORDER_DIALOG_TEXT, refundMethodWord } from './labels';

type PaidOrder = Pick<Order, 'paid_amount_piastres' | 'payment_method'>;

/** The amounts a refund gives back: the service's split by method, else the paid amount under the order's method. */
export function refundParts(order: PaidOrder, collected: readonly CollectedAmount[] | null): CollectedAmount[] {
  const held = (collected ?? []).filter((part) => part.amount_piastres > 0);
  if (held.length > 0) return held;
  if (order.paid_amount_piastres <= 0) return [];
  return [{ method: order.payment_method ?? '', amount_piastres: order.paid_amount_piastres }];
}

export function totalOf(parts: readonly CollectedAmount[]): number {
  return parts.reduce((sum, part) => sum + part.amount_piastres, 0);
}

function amountWithMethod(part: CollectedAmount): string {
  const word = refundMethodWord(part.method);
  return word ? `${formatPiastres(part.amount_piastres)} ${word}` : formatPiastres(part.amount_piastres);
}

/** "سيُرد للعميل 600.00 جم نقداً"; over several methods the total, then each part. */
export function refundSentence(parts: readonly CollectedAmount[]): string {
  if (parts.length === 1) return ORDER_DIALOG_TEXT.refundSentence(amountWithMethod(parts[0]!));
  return ORDER_DIALOG_TEXT.refundSentence(`${formatPiastres(totalOf(parts))}: ${parts.map(amountWithMethod).join(' و')}`);
}

/** The chosen order's money by method, once read (null before, or when it cannot be had). */
export function useCollectedByMethod(token: string, order: Order | null): readonly CollectedAmount[] | null {
  const [read, setRead] = useState<{ orderId: string; collected: readonly CollectedAmount[] | null } | null>(null);
  useEffect(() => {
    if (!order || order.paid_amount_piastres <= 0) return undefined;
    let current = true;
    readOrderDetail(token, order.id).then(
      (answer) => current && setRead({ orderId: order.id, collected: answer.data?.collected_by_method ?? null }),
      // The dialog still names the paid amount from the list.
      (error: unknown) => console.warn('[OrdersView] Refund preview unavailable:', error),
    );
    return () => {
      current = false;
    };
  }, [token, order]);
  return order && read?.orderId === order.id ? read.collected : null;
}

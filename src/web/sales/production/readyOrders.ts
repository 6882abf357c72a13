import { useEffect, useMemo, useState } from 'react';
import type { ReadyOrder } from '../whatsapp';
import { readOrders } from '../orders/ordersApi';
import type { JobCard } from './types';

/** The orders whose every job on the board is finished: ready for the customer. */
export function readyOrderIds(cards: readonly JobCard[]): string[] {
  const finished = new Map<string, boolean>();
  for (const card of cards) {
    if (!card.orderId || card.status === 'CANCELLED') continue;
    finished.set(card.orderId, (finished.get(card.orderId) ?? true) && card.status === 'COMPLETED');
  }
  return [...finished].filter(([, done]) => done).map(([id]) => id);
}

/**
 * The ready orders of the board with what the customer's notice needs (name,
 * phone, what is left to pay), for those who read orders whole. Read from the
 * orders list (kept on the device like every list) only while the board has a
 * ready order; the workshop's roles never read it.
 */
export function useReadyOrders(token: string, cards: readonly JobCard[], allowed: boolean): ReadonlyMap<string, ReadyOrder> {
  const ids = useMemo(() => (allowed ? readyOrderIds(cards).sort().join(' ') : ''), [allowed, cards]);
  const [ready, setReady] = useState<ReadonlyMap<string, ReadyOrder>>(new Map());
  useEffect(() => {
    if (!ids) {
      setReady(new Map());
      return undefined;
    }
    let current = true;
    const wanted = new Set(ids.split(' '));
    readOrders(token).then(
      (answer) => {
        if (!current) return;
        const orders = answer.data?.items ?? [];
        setReady(new Map(orders.filter((order) => wanted.has(order.id) && order.status === 'READY').map((order) => [order.id, order])));
      },
      // No notice link without the order's phone; the board itself is unaffected.
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [token, ids]);
  return ready;
}

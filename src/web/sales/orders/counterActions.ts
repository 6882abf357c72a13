// The counter's writes on an existing order: collecting money and handing the
// order over. A service that does not know these endpoints yet (it answers 404
// to the path itself) is told apart from one that refuses the write.
import { postDelivery, postPayment, type Collection, type DirectResult } from './ordersApi';
import type { Order, PaymentMethod } from './types';
import { COUNTER_TEXT } from './labels';

/** The methods money is collected by: a deferred payment brings none in. */
export const COLLECT_METHODS: ReadonlyArray<PaymentMethod> = ['CASH', 'VODAFONE_CASH', 'INSTAPAY', 'BANK_TRANSFER'];

// What our service answers for an order that is gone; any other 404 is a path it does not know.
const ORDER_MISSING = 'الطلب غير موجود';

/** `order`: the order as the service answered it after the write. */
export type CounterOutcome = { kind: 'done'; order: Order | null } | { kind: 'unsupported' } | { kind: 'failed'; message: string };

function outcomeOf(answer: DirectResult<Order | null>, refusedText: string): CounterOutcome {
  if (answer.kind === 'ok') return { kind: 'done', order: answer.data && typeof answer.data === 'object' ? answer.data : null };
  if (answer.kind === 'refused') {
    if (answer.status === 404 && answer.message !== ORDER_MISSING) return { kind: 'unsupported' };
    return { kind: 'failed', message: answer.message || refusedText };
  }
  if (answer.kind === 'not-json' && answer.status === 404) return { kind: 'unsupported' };
  return { kind: 'failed', message: COUNTER_TEXT.connection };
}

export type { Collection };

export async function collectPayment(token: string, orderId: string, collection: Collection): Promise<CounterOutcome> {
  const answer = await postPayment(token, orderId, collection);
  return outcomeOf(answer, COUNTER_TEXT.collectRefused);
}

/** `confirmRemaining`: the amount owed (piastres) a manager confirmed handing over without collecting. */
export async function deliverOrder(
  token: string,
  orderId: string,
  terms: { idempotencyKey?: string; confirmRemaining?: number } = {},
): Promise<CounterOutcome> {
  const answer = await postDelivery(token, orderId, terms);
  return outcomeOf(answer, COUNTER_TEXT.deliverRefused);
}

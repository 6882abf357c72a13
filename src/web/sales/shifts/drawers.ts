// The drawers open now: which shift's drawer money goes through when it is
// paid out of (or into) the counter's cash. The service books cash to the
// user's own shift, else to the only open one; with several open and none of
// them the user's, the form has to name one.

export interface OpenDrawer {
  id: string;
  number: number;
  userId: string;
  userName: string;
}

/** The drawer a form starts with: the user's own shift, else the only open one, else none (the user chooses). */
export function defaultDrawer(open: readonly OpenDrawer[], userId: string | null | undefined): string {
  const own = open.find((drawer) => userId && drawer.userId === userId);
  if (own) return own.id;
  return open.length === 1 ? (open[0]?.id ?? '') : '';
}

/** The choice of the shop's safe: cash that goes through no drawer (sent as an empty `cashSessionId`). */
export const SAFE = 'SAFE';

/** The body's `cashSessionId`, only for cash and only when a drawer (or the safe) is chosen. */
export function withDrawer<T extends object>(body: T, method: string, drawer: string): T & { cashSessionId?: string } {
  if (method !== 'CASH' || !drawer) return body;
  return { ...body, cashSessionId: drawer === SAFE ? '' : drawer };
}

/** A queued operation whose order hands cash to this counter's drawer: a cash order with a deposit, or paid in full. */
export function holdsCash(operation: { entityType: string; action: string; payload: Record<string, unknown> }): boolean {
  if (operation.entityType !== 'orders' || operation.action !== 'INSERT') return false;
  const { paymentMethod, paidAmount } = operation.payload;
  if (paymentMethod !== 'CASH') return false;
  if (paidAmount === undefined || paidAmount === null || String(paidAmount).trim() === '') return true;
  return Number(paidAmount) > 0;
}

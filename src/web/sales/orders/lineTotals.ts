// What order lines come to as typed: unit price × quantity per line, summed in
// piastres. The service prices every order itself; these figures only guide
// the cashier before the save (the form's estimate, the outbox panel's rows).

import type { OrderItemRequest } from './types';

/**
 * Decimal text to an integer count of 10^-digits units, or null when it is not
 * a plain Western-digit number ("150,00" and "١٥٠" are not: the fields turn
 * Arabic digits Western as they are typed).
 */
export function scaled(value: string, digits: number): number | null {
  const match = /^\s*(\d+)(?:\.(\d*))?\s*$/.exec(value);
  if (!match) return null;
  const fraction = (match[2] ?? '').padEnd(digits, '0');
  if (fraction.length > digits && /[^0]/.test(fraction.slice(digits))) return null;
  return Number(match[1]) * 10 ** digits + Number(fraction.slice(0, digits) || '0');
}

/** One line's amount in piastres (half a piastre rounds up, as the service rounds), or null when price or quantity is unreadable. */
export function linePiastres(item: Pick<OrderItemRequest, 'unitPrice' | 'quantity'>): number | null {
  const price = scaled(item.unitPrice, 2);
  const quantity = scaled(item.quantity, 3);
  if (price === null || quantity === null) return null;
  return Math.floor((price * quantity + 500) / 1000);
}

export interface LinesEstimate {
  /** The sum of the lines that can be read. */
  piastres: number;
  /** How many lines have no readable price or quantity yet (they count as nothing). */
  incomplete: number;
}

/** The order's estimated total as typed. */
export function estimateLines(items: readonly Pick<OrderItemRequest, 'unitPrice' | 'quantity'>[]): LinesEstimate {
  let piastres = 0;
  let incomplete = 0;
  for (const item of items) {
    const amount = linePiastres(item);
    if (amount === null) incomplete += 1;
    else piastres += amount;
  }
  return { piastres, incomplete };
}

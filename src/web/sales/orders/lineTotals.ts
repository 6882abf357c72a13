// What order lines come to as typed: unit price × quantity per line, or for a
// product sold by the square metre unit price × area × pieces, summed in
// piastres and rounded as the service rounds. The service prices every order
// itself; these figures only guide the cashier before the save (the form's
// estimate, the outbox panel's rows, a queued order's temporary receipt).

import type { OrderItemRequest } from './types';

/** The catalogue unit whose products are priced by area. */
export const SQUARE_METRE_UNIT = 'متر مربع';

type PricedLine = Pick<OrderItemRequest, 'unitPrice' | 'quantity'> & Partial<Pick<OrderItemRequest, 'widthCm' | 'heightCm'>>;

/** Tells whether a line's product type names a product sold by the square metre. */
export type AreaPricing = (productType: string) => boolean;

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

/** Width × height in cm as thousandths of a square metre (÷ 10,000, half up, as the service does); 0 without both. */
export function areaThousandths(widthCm: number | null | undefined, heightCm: number | null | undefined): number {
  if (!widthCm || !heightCm || widthCm < 0 || heightCm < 0) return 0;
  return Math.floor((widthCm * heightCm) / 10 + 0.5);
}

/**
 * One line's amount in piastres (half a piastre rounds up, as the service rounds), or null when price or
 * quantity is unreadable, or when a line priced by area has no size yet.
 */
export function linePiastres(item: PricedLine, byArea = false): number | null {
  const price = scaled(item.unitPrice, 2);
  const quantity = scaled(item.quantity, 3);
  if (price === null || quantity === null) return null;
  if (!byArea) return Math.floor((price * quantity + 500) / 1000);
  const area = areaThousandths(item.widthCm, item.heightCm);
  if (area <= 0) return null;
  // Exact in integers: price × quantity × area can pass 2^53 for large orders.
  const product = BigInt(price) * BigInt(quantity) * BigInt(area);
  return Number((product + 500_000n) / 1_000_000n);
}

export interface LinesEstimate {
  /** The sum of the lines that can be read. */
  piastres: number;
  /** How many lines have no readable price or quantity yet (they count as nothing). */
  incomplete: number;
}

/** The order's estimated total as typed. */
export function estimateLines(items: readonly (PricedLine & { productType?: string })[], byArea: AreaPricing = () => false): LinesEstimate {
  let piastres = 0;
  let incomplete = 0;
  for (const item of items) {
    const amount = linePiastres(item, byArea(item.productType ?? ''));
    if (amount === null) incomplete += 1;
    else piastres += amount;
  }
  return { piastres, incomplete };
}

/** The area rule of a catalogue: a line is priced by area when its product (by code or id) is sold by the square metre. */
export function areaPricingOf(products: readonly { id: string; code?: string | null; default_unit?: string | null }[]): AreaPricing {
  const byArea = new Set<string>();
  for (const product of products) {
    if (product.default_unit !== SQUARE_METRE_UNIT) continue;
    byArea.add(product.id);
    if (product.code) byArea.add(product.code);
  }
  return (productType) => byArea.has(productType);
}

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

/** Width × height in cm as thousandths of a square metre (÷ 10,000, half up), for showing a piece's size; 0 without both. */
export function areaThousandths(widthCm: number | null | undefined, heightCm: number | null | undefined): number {
  if (!widthCm || !heightCm || widthCm < 0 || heightCm < 0) return 0;
  return Math.floor((widthCm * heightCm) / 10 + 0.5);
}

/** A size in thousandths of a centimetre, the finest the form sends; 0 when missing. */
function milliCm(cm: number | null | undefined): bigint {
  if (!cm || cm < 0 || !Number.isFinite(cm)) return 0n;
  return BigInt(Math.round(cm * 1000));
}

/** Both sizes typed and above nothing. */
export function hasArea(widthCm: number | null | undefined, heightCm: number | null | undefined): boolean {
  return milliCm(widthCm) > 0n && milliCm(heightCm) > 0n;
}

/** One piece's area in square metres as text, exact to the cm² (5 × 5 cm → "0.0025"). */
export function pieceAreaText(widthCm: number, heightCm: number): string {
  const cm2 = (milliCm(widthCm) * milliCm(heightCm)) / 1_000_000n;
  const text = `${cm2 / 10_000n}.${(cm2 % 10_000n).toString().padStart(4, '0')}`;
  return text.replace(/\.?0+$/, '');
}

// Piastres × thousandths of a piece × thousandths of a cm² over this is piastres.
const AREA_SCALE = 10_000_000_000_000n;

/**
 * One line's amount in piastres (half a piastre rounds up, as the service rounds), or null when price or
 * quantity is unreadable, or when a line priced by area has no size yet. A line priced by area is one exact
 * product, price × pieces × width × height, rounded once: a piece's area is never rounded on its own.
 */
export function linePiastres(item: PricedLine, byArea = false): number | null {
  const price = scaled(item.unitPrice, 2);
  const quantity = scaled(item.quantity, 3);
  if (price === null || quantity === null) return null;
  if (!byArea) return Math.floor((price * quantity + 500) / 1000);
  if (!hasArea(item.widthCm, item.heightCm)) return null;
  const product = BigInt(price) * BigInt(quantity) * milliCm(item.widthCm) * milliCm(item.heightCm);
  return Number((product + AREA_SCALE / 2n) / AREA_SCALE);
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

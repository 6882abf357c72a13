// The order entry form's state and its save sequence: register a typed-in
// customer (once per open form), send the order, and when the service cannot
// be reached put the order into the outbox so that the sync engine delivers it
// later.

import { syncEngine } from '../../core/sync';
import { toWesternDigits } from '../../core/ui/digits';
import { piastresToPounds } from '../../core/ui/format';
import { type CatalogueProduct, type OrderCreateRequest, type OrderItemRequest, type PaymentMethod } from './types';
import { createCustomer, createOrder, SubmissionKey, type DirectResult } from './ordersApi';
import { BUILT_IN_PRODUCT_TYPES, ENTRY_TEXT } from './labels';

export interface OrderEntry {
  /** The chosen customer's id; empty while none is chosen. */
  customerId: string;
  newCustomerName: string;
  newCustomerPhone: string;
  paymentMethod: PaymentMethod;
  items: OrderItemRequest[];
  /** "المبلغ المدفوع مقدماً": empty keeps the service's rule for the payment method. */
  paidAmount?: string;
  /** "موعد التسليم": the day (YYYY-MM-DD) and an optional time (HH:MM); empty when none was promised. */
  dueDay?: string;
  dueTime?: string;
}

/** How long the queued message stays before the form closes and resets. */
export const QUEUED_CLOSE_DELAY_MS = 2000;

/**
 * An empty line. The sample values ("بانر اعلاني 3×2 متر", 150.00) are only
 * placeholders: a hurried save must not send them as typed. Its kind is empty
 * until the cashier picks one: a kind taken by default sends the job down the
 * wrong workflow.
 */
export function blankLine(productType = '', unitPrice = ''): OrderItemRequest {
  return { productType, itemDescription: '', widthCm: null, heightCm: null, unitPrice, quantity: '1.000' };
}

export function firstLine(): OrderItemRequest {
  return blankLine();
}

export function addedLine(): OrderItemRequest {
  return blankLine();
}

/** The first line whose kind is still to be chosen (from 1), or 0 when every line has one. */
export function lineWithoutKind(items: readonly OrderItemRequest[]): number {
  return items.findIndex((item) => !item.productType) + 1;
}

/** `dueDate` as sent: the day, or the day and the local time; undefined when no day was chosen. */
export function dueDateOf(entry: Pick<OrderEntry, 'dueDay' | 'dueTime'>): string | undefined {
  const day = entry.dueDay?.trim() ?? '';
  if (!/^\d{4}-\d{2}-\d{2}$/.test(day)) return undefined;
  const time = entry.dueTime?.trim() ?? '';
  return /^\d{2}:\d{2}$/.test(time) ? `${day}T${time}` : day;
}

/** The form's day and time for a `dueDate` as stored in a queued order. */
export function dueFieldsOf(dueDate: string): Pick<OrderEntry, 'dueDay' | 'dueTime'> {
  const match = /^(\d{4}-\d{2}-\d{2})(?:T(\d{2}:\d{2}))?/.exec(dueDate);
  return match ? { dueDay: match[1] ?? '', dueTime: match[2] ?? '' } : { dueDay: '', dueTime: '' };
}

export function newEntry(): OrderEntry {
  return {
    customerId: '',
    newCustomerName: '',
    newCustomerPhone: '',
    paymentMethod: 'CASH',
    items: [firstLine()],
    paidAmount: '',
    dueDay: '',
    dueTime: '',
  };
}

/** The order's terms: the method, the deposit only when one was typed, the promised date only when one was chosen. */
export function paymentTerms(entry: OrderEntry): Pick<OrderCreateRequest, 'paymentMethod' | 'paidAmount' | 'dueDate'> {
  const deposit = entry.paidAmount?.trim() ?? '';
  const due = dueDateOf(entry);
  return {
    paymentMethod: entry.paymentMethod,
    ...(deposit ? { paidAmount: deposit } : {}),
    ...(due ? { dueDate: due } : {}),
  };
}

/** A size as the input shows it: 0 and no number both show as an empty field. */
export function centimetresText(value: number | null): string {
  return value ? String(value) : '';
}

/** A size as the form keeps it: the number typed (Arabic digits read too), or null once the field is emptied. */
export function parseCentimetres(text: string): number | null {
  const value = Number.parseFloat(toWesternDigits(text));
  return Number.isFinite(value) ? value : null;
}

/** A phone as compared: Western digits only, so "010 123" and "٠١٠١٢٣" are one number. */
export function phoneKey(phone: string | null | undefined): string {
  return toWesternDigits(phone ?? '').replace(/\D/g, '');
}

/** The registered customer with this phone, if any (a phone needs a few digits before it can match). */
export function customerWithPhone<C extends { phone?: string | null }>(customers: readonly C[], phone: string): C | null {
  const key = phoneKey(phone);
  if (key.length < 6) return null;
  return customers.find((customer) => phoneKey(customer.phone) === key) ?? null;
}

/** What a line sends as its product type for a catalogue product: its code, else its id. */
export function productValue(product: CatalogueProduct): string {
  return product.code || product.id;
}

/** The product's default unit price as the price field shows it ("150.00"), or null when it has none. */
export function defaultPriceText(products: readonly CatalogueProduct[], value: string): string | null {
  const product = products.find((candidate) => productValue(candidate) === value);
  const piastres = product?.default_price_piastres;
  return typeof piastres === 'number' && Number.isFinite(piastres) && piastres > 0 ? piastresToPounds(piastres) : null;
}

export interface TypeChoice {
  value: string;
  label: string;
}

const BUILT_IN_LABELS = new Map(BUILT_IN_PRODUCT_TYPES.map(({ code, label }) => [code, label]));

/**
 * The kinds of work a line may take: the catalogue when there is one, else the
 * built-in kinds. A line whose current type is not among them (the default
 * BANNER or STICKER next to a catalogue) gets an entry of its own, so the
 * choice always shows what will be sent.
 */
export function typeChoices(products: readonly CatalogueProduct[], current: string): TypeChoice[] {
  const choices: TypeChoice[] =
    products.length > 0
      ? products.map((product) => ({ value: productValue(product), label: product.name }))
      : BUILT_IN_PRODUCT_TYPES.map(({ code, label }) => ({ value: code, label }));
  if (!current) return [{ value: '', label: ENTRY_TEXT.chooseKind }, ...choices];
  if (choices.some((choice) => choice.value === current)) return choices;
  return [{ value: current, label: BUILT_IN_LABELS.get(current) ?? current }, ...choices];
}

/**
 * A saved order carries the number the service gave it (null when the answer did not say) and
 * its id, for its receipt (absent when the answer named none).
 */
export type SaveOutcome =
  { kind: 'saved'; orderNumber: string | null; orderId?: string } | { kind: 'queued' } | { kind: 'error'; message: string };

function wantsConnection(answer: DirectResult): boolean {
  return answer.kind === 'unreachable' || answer.kind === 'not-json';
}

async function queueOrder(order: OrderCreateRequest, idempotencyKey: string): Promise<SaveOutcome> {
  try {
    await syncEngine.enqueueMutation('orders', null, 'INSERT', idempotencyKey, { ...order });
  } catch (error) {
    // Telling the cashier it was kept when it was not would lose the order.
    console.error('[OrdersView] Could not queue the order:', error);
    return { kind: 'error', message: ENTRY_TEXT.queueFailed };
  }
  return { kind: 'queued' };
}

/**
 * What one opening of the form remembers between presses: the customer it
 * registered, so the same name and phone are not registered again when the
 * order is refused and sent anew, and the keys of its two writes, kept while
 * the same values are pressed again.
 */
export class EntryMemory {
  readonly orderKey = new SubmissionKey('IDEM-ORD');
  readonly customerKey = new SubmissionKey('CUS');
  registered: { name: string; phone: string; id: string } | null = null;
}

/** Sends the order (registering a typed-in customer first) or queues it when the service is out of reach. */
export async function saveOrder(entry: OrderEntry, token: string, memory = new EntryMemory()): Promise<SaveOutcome> {
  const { items } = entry;
  const missingKind = lineWithoutKind(items);
  if (missingKind) return { kind: 'error', message: ENTRY_TEXT.kindMissing(missingKind) };
  const terms = paymentTerms(entry);
  let customerId = entry.customerId;

  if (!customerId && entry.newCustomerName && entry.newCustomerPhone) {
    const customer = { name: entry.newCustomerName, phone: entry.newCustomerPhone };
    const known = memory.registered;
    if (known && known.name === customer.name && known.phone === customer.phone) {
      customerId = known.id;
    } else {
      // The key goes into the queued order too: when the service took the
      // registration but its answer was lost, the push finds that customer.
      const keyed = { ...customer, idempotencyKey: memory.customerKey.for(customer) };
      const created = await createCustomer(token, keyed);
      if (wantsConnection(created)) {
        // The service registers the customer from the queued order, then the order itself.
        const queued: OrderCreateRequest = { customerId: '', customer: keyed, ...terms, items };
        return queueOrder(queued, memory.orderKey.for(queued));
      }
      if (created.kind !== 'ok') {
        return { kind: 'error', message: (created.kind === 'refused' && created.message) || ENTRY_TEXT.customerRefused };
      }
      const id = created.data?.id;
      customerId = typeof id === 'string' || typeof id === 'number' ? String(id) : '';
      if (customerId) {
        memory.registered = { ...customer, id: customerId };
        memory.customerKey.done();
      }
    }
  }

  if (!customerId) return { kind: 'error', message: ENTRY_TEXT.noCustomer };

  const order: OrderCreateRequest = { customerId, ...terms, items };
  // One key for the order whichever way it travels: when the service took the
  // direct request but its answer was lost, the queued copy (or the same order
  // pressed again) is recognised as already processed.
  const idempotencyKey = memory.orderKey.for(order);
  const sent = await createOrder(token, { ...order, idempotencyKey });
  if (sent.kind === 'ok') {
    memory.orderKey.done();
    const id = sent.data?.id;
    const orderNumber = sent.data?.order_number;
    return {
      kind: 'saved',
      orderNumber: typeof orderNumber === 'string' && orderNumber ? orderNumber : null,
      ...(typeof id === 'string' ? { orderId: id } : {}),
    };
  }
  if (wantsConnection(sent)) return queueOrder(order, idempotencyKey);
  return { kind: 'error', message: (sent.kind === 'refused' && sent.message) || ENTRY_TEXT.orderRefused };
}

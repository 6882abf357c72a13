// Orders waiting in the outbox, as the pending operations panel shows and
// edits them: who the order is for, what its lines come to as typed, and the
// payload an edit puts in place of the queued one.

import { makeIdempotencyKey } from './ordersApi';
import { syncEngine, REFUSED_PUSH_STATES, type PendingOperation } from '../../core/sync';
import { formatPiastres } from '../../core/ui/format';
import type { Customer } from '../customers/types';
import { linePiastres, type AreaPricing } from './lineTotals';
import { dueFieldsOf, paymentTerms, type OrderEntry } from './orderEntry';
import { type OrderCreateRequest, type OrderItemRequest, type PaymentMethod } from './types';
import { ENTRY_TEXT, PAYMENT_METHODS, QUEUED_TEXT } from './labels';

function text(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
}

export function itemsOf(payload: Record<string, unknown>): OrderItemRequest[] {
  const items = payload['items'];
  if (!Array.isArray(items)) return [];
  return items.map((raw: unknown) => {
    const item = (raw !== null && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
    const size = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : null);
    return {
      productType: text(item['productType']),
      itemDescription: text(item['itemDescription']),
      widthCm: size(item['widthCm']),
      heightCm: size(item['heightCm']),
      unitPrice: text(item['unitPrice']),
      quantity: text(item['quantity']),
    };
  });
}

export function queuedCustomer(payload: Record<string, unknown>): { name: string; phone: string; idempotencyKey: string } | null {
  const customer = payload['customer'];
  if (customer === null || typeof customer !== 'object') return null;
  const { name, phone, idempotencyKey } = customer as Record<string, unknown>;
  return { name: text(name), phone: text(phone), idempotencyKey: text(idempotencyKey) };
}

/** The customer's name: typed in with the order, else from the customers list, else its id. */
export function customerNameOf(payload: Record<string, unknown>, customers: readonly Customer[]): string {
  const typed = queuedCustomer(payload);
  if (typed?.name) return typed.name;
  const id = text(payload['customerId']);
  if (!id) return QUEUED_TEXT.unknownCustomer;
  const known = customers.find((customer) => String(customer.id) === id);
  return known?.name || QUEUED_TEXT.customerById + id;
}

/**
 * What the lines come to as typed: unit price × quantity, summed, in pounds.
 * The service prices the order itself; this only tells the cashier which
 * order is which. A line that is no plain number shows as typed instead.
 */
export function typedTotal(items: readonly OrderItemRequest[], byArea: AreaPricing = () => false): string {
  let piastres = 0;
  const unreadable: string[] = [];
  for (const item of items) {
    const amount = linePiastres(item, byArea(item.productType));
    if (amount === null) unreadable.push(`${item.unitPrice} × ${item.quantity}`);
    else piastres += amount;
  }
  if (unreadable.length > 0) return unreadable.join(' + ');
  return formatPiastres(piastres);
}

/** One row of the panel. */
export interface QueuedOrderRow {
  operationId: string;
  isOrder: boolean;
  customerName: string;
  total: string;
  /** The deposit taken at the counter as typed, in pounds ("" when none was typed). */
  deposit: string;
  queuedAt: string;
  refused: boolean;
  /** The service's own message from the last push, when it sent one. */
  message: string | null;
  lastPushAt: string | null;
}

/** A typed deposit as the panel shows it: "50.00 جم" when it reads as pounds, else as typed. */
function depositText(payload: Record<string, unknown>): string {
  const typed = text(payload['paidAmount']).trim();
  if (!typed) return '';
  const piastres = linePiastres({ unitPrice: typed, quantity: '1' });
  return piastres === null ? typed : formatPiastres(piastres);
}

export function rowOf(
  { operation, lastPush }: PendingOperation,
  customers: readonly Customer[],
  byArea: AreaPricing = () => false,
): QueuedOrderRow {
  const isOrder = operation.entityType === 'orders' && operation.action === 'INSERT';
  return {
    operationId: operation.operationId,
    isOrder,
    customerName: customerNameOf(operation.payload, customers),
    total: typedTotal(itemsOf(operation.payload), byArea),
    deposit: depositText(operation.payload),
    queuedAt: operation.clientTimestamp,
    refused: lastPush !== null && REFUSED_PUSH_STATES.has(lastPush.state),
    message: lastPush?.message ?? null,
    lastPushAt: lastPush?.at ?? null,
  };
}

/** The entry form's state for a queued order's payload. */
export function entryFromPayload(payload: Record<string, unknown>): OrderEntry {
  const typed = queuedCustomer(payload);
  const method = text(payload['paymentMethod']);
  const deposit = text(payload['paidAmount']);
  const due = text(payload['dueDate']);
  return {
    customerId: typed ? '' : text(payload['customerId']),
    newCustomerName: typed?.name ?? '',
    newCustomerPhone: typed?.phone ?? '',
    paymentMethod: PAYMENT_METHODS.some((m) => m.code === method) ? (method as PaymentMethod) : 'CASH',
    items: itemsOf(payload),
    ...(deposit ? { paidAmount: deposit } : {}),
    ...dueFieldsOf(due),
  };
}

export type QueuedSaveOutcome = { kind: 'saved' } | { kind: 'error'; message: string };

/**
 * Puts the edited order in place of the queued one, under a new key (its
 * content changed), and lets the sync engine deliver it.
 */
export async function saveQueuedOrder(
  operationId: string,
  entry: OrderEntry,
  original: Record<string, unknown> = {},
): Promise<QueuedSaveOutcome> {
  const { items } = entry;
  const terms = paymentTerms(entry);
  let payload: OrderCreateRequest;
  if (entry.customerId) payload = { customerId: entry.customerId, ...terms, items };
  else if (entry.newCustomerName && entry.newCustomerPhone) {
    // The same typed customer keeps its registration key: the service may have
    // registered it already from an answer that was lost.
    const before = queuedCustomer(original);
    const same = before?.name === entry.newCustomerName && before.phone === entry.newCustomerPhone && before.idempotencyKey;
    const customer = {
      name: entry.newCustomerName,
      phone: entry.newCustomerPhone,
      idempotencyKey: same ? before.idempotencyKey : makeIdempotencyKey('CUS'),
    };
    payload = { customerId: '', customer, ...terms, items };
  } else return { kind: 'error', message: ENTRY_TEXT.noCustomer };
  try {
    const replaced = await syncEngine.replaceMutation(operationId, makeIdempotencyKey('IDEM-ORD'), { ...payload });
    return replaced ? { kind: 'saved' } : { kind: 'error', message: QUEUED_TEXT.alreadySent };
  } catch (error) {
    console.error('[OrdersView] Could not replace the queued order:', error);
    return { kind: 'error', message: ENTRY_TEXT.queueFailed };
  }
}

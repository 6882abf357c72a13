// Orders still in the outbox as the orders list shows them: a row of their
// own at the top ("بانتظار المزامنة"), found by the search like any order, and
// a temporary receipt with what was typed and the deposit taken. Figures are
// the typed ones, priced by the service's rules; the service's own figures
// replace them once the push delivers the order.
import type { PendingOperation } from '../../core/sync';
import type { Customer } from '../customers/types';
import { areaThousandths, linePiastres, scaled, type AreaPricing } from './lineTotals';
import { customerNameOf, itemsOf, queuedCustomer } from './queuedOrders';
import type { Order, OrderDetail } from './types';
import { QUEUED_ROW_TEXT } from './labels';

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function phoneOf(payload: Record<string, unknown>, customers: readonly Customer[]): string {
  const typed = queuedCustomer(payload);
  if (typed?.phone) return typed.phone;
  const id = text(payload['customerId']);
  return customers.find((customer) => String(customer.id) === id)?.phone ?? '';
}

/** What the deposit comes to: as typed, else the whole total, or nothing on a deferred order (the service's rule). */
function paidOf(payload: Record<string, unknown>, total: number): number {
  const typed = text(payload['paidAmount']).trim();
  if (typed) return Math.min(scaled(typed, 2) ?? 0, total);
  return text(payload['paymentMethod']) === 'DEFERRED' ? 0 : total;
}

/** The temporary receipt of a queued order. */
export function queuedDetail(
  { operation }: PendingOperation,
  customers: readonly Customer[],
  byArea: AreaPricing,
  cashierName: string | null,
): OrderDetail {
  const { payload } = operation;
  const items = itemsOf(payload).map((item, index) => {
    const area = byArea(item.productType);
    return {
      id: `${operation.operationId}-${index}`,
      item_description: item.itemDescription,
      width_cm: item.widthCm,
      height_cm: item.heightCm,
      unit_price_piastres: scaled(item.unitPrice, 2) ?? 0,
      quantity_scaled: scaled(item.quantity, 3) ?? 0,
      line_total_piastres: linePiastres(item, area) ?? 0,
      priced_by_area: area,
      area_scaled: area ? areaThousandths(item.widthCm, item.heightCm) : null,
    };
  });
  const total = items.reduce((sum, item) => sum + item.line_total_piastres, 0);
  const paid = paidOf(payload, total);
  return {
    id: `queued:${operation.operationId}`,
    order_number: QUEUED_ROW_TEXT.number,
    customer_name: customerNameOf(payload, customers),
    customer_phone: phoneOf(payload, customers),
    total_amount_piastres: total,
    paid_amount_piastres: paid,
    remaining_amount_piastres: Math.max(total - paid, 0),
    status: 'QUEUED',
    payment_status: paid >= total ? 'FULLY_PAID' : paid > 0 ? 'PARTIALLY_PAID' : 'UNPAID',
    payment_method: text(payload['paymentMethod']) || null,
    created_at: operation.clientTimestamp,
    dueDate: text(payload['dueDate']) || null,
    cashier_name: cashierName,
    temporary: true,
    items,
  };
}

/** The list rows of the queued orders (other queued operations are not orders and are left out), newest first. */
export function queuedOrderRows(
  pending: readonly PendingOperation[],
  customers: readonly Customer[],
  byArea: AreaPricing,
  cashierName: string | null,
): Order[] {
  return pending
    .filter(({ operation }) => operation.entityType === 'orders' && operation.action === 'INSERT')
    .map((item) => {
      const detail = queuedDetail(item, customers, byArea, cashierName);
      return {
        id: detail.id,
        order_number: detail.order_number,
        customer_name: detail.customer_name,
        customer_phone: detail.customer_phone,
        total_amount_piastres: detail.total_amount_piastres,
        paid_amount_piastres: detail.paid_amount_piastres,
        remaining_amount_piastres: detail.remaining_amount_piastres,
        status: 'QUEUED',
        payment_status: detail.payment_status ?? null,
        created_at: detail.created_at ?? null,
        dueDate: detail.dueDate ?? null,
        queued: { operationId: item.operation.operationId, detail },
      };
    })
    .reverse();
}

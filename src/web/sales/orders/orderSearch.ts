// Finding one order among hundreds at the counter: by its number or its
// customer's name (ignoring case), or by a piece of the phone number, narrowed
// by a status. The lowered texts are made once per list, not per keystroke.
import type { Order, StatusFilter } from './types';
import { toWesternDigits } from '../../core/ui/digits';

export interface IndexedOrder {
  order: Order;
  number: string;
  name: string;
  phone: string;
}

/** Arabic-Indic digits read as Western ones, so "٠١٠" finds "010". */
function searchText(text: string | null | undefined): string {
  return toWesternDigits(text ?? '').toLocaleLowerCase();
}

export function indexOrders(orders: readonly Order[]): IndexedOrder[] {
  return orders.map((order) => ({
    order,
    number: searchText(order.order_number),
    name: searchText(order.customer_name),
    phone: searchText(order.customer_phone).replace(/[\s-]/g, ''),
  }));
}

function statusMatches(order: Order, status: StatusFilter): boolean {
  if (status === 'ALL') return true;
  if (status === 'OWING') return order.status !== 'CANCELLED' && order.remaining_amount_piastres > 0;
  return order.status === status;
}

/** The orders matching the typed text and the status, in the list's order. */
export function filterOrders(index: readonly IndexedOrder[], query: string, status: StatusFilter): Order[] {
  const text = searchText(query.trim());
  const digits = text.replace(/[\s-]/g, '');
  const found: Order[] = [];
  for (const entry of index) {
    if (!statusMatches(entry.order, status)) continue;
    if (text && !entry.number.includes(text) && !entry.name.includes(text) && !(digits && entry.phone.includes(digits))) continue;
    found.push(entry.order);
  }
  return found;
}

import { describe, expect, it } from 'vitest';
import type { Order, StatusFilter } from './types';
import { filterOrders, indexOrders } from './orderSearch';

function order(number: string, name: string, phone: string, fields: Partial<Order> = {}): Order {
  return {
    id: number,
    order_number: number,
    customer_name: name,
    customer_phone: phone,
    total_amount_piastres: 1000,
    paid_amount_piastres: 1000,
    remaining_amount_piastres: 0,
    status: 'CONFIRMED',
    ...fields,
  };
}

const orders = [
  order('ORD-2026-12-0001', 'Delta Print', '0100 123 4567'),
  order('ORD-2026-12-0002', 'مكتبة النجاح', '01234567890', { status: 'READY', remaining_amount_piastres: 400 }),
  order('ORD-2026-11-0140', 'delta signs', '01555000111', { status: 'CANCELLED', remaining_amount_piastres: 0 }),
  order('ORD-2026-11-0141', 'معرض الأهرام', '01099887766', { status: 'DELIVERED', remaining_amount_piastres: 250 }),
];

describe('filterOrders', () => {
  const index = indexOrders(orders);
  const cases: Array<[string, StatusFilter, string[]]> = [
    ['', 'ALL', ['ORD-2026-12-0001', 'ORD-2026-12-0002', 'ORD-2026-11-0140', 'ORD-2026-11-0141']],
    ['ord-2026-12', 'ALL', ['ORD-2026-12-0001', 'ORD-2026-12-0002']], // number, any case
    ['0140', 'ALL', ['ORD-2026-11-0140']],
    ['DELTA', 'ALL', ['ORD-2026-12-0001', 'ORD-2026-11-0140']], // name, any case
    ['النجاح', 'ALL', ['ORD-2026-12-0002']],
    ['1234567', 'ALL', ['ORD-2026-12-0001', 'ORD-2026-12-0002']], // phone piece, spaces in the stored number ignored
    ['٩٩٨٨٧', 'ALL', ['ORD-2026-11-0141']], // Arabic-Indic digits
    ['  0002 ', 'ALL', ['ORD-2026-12-0002']],
    ['', 'READY', ['ORD-2026-12-0002']],
    ['', 'OWING', ['ORD-2026-12-0002', 'ORD-2026-11-0141']], // a cancelled order owes nothing
    ['delta', 'CANCELLED', ['ORD-2026-11-0140']],
    ['nothing like it', 'ALL', []],
  ];
  it.each(cases)('"%s" with %s', (query, status, expected) => {
    expect(filterOrders(index, query, status).map((found) => found.order_number)).toEqual(expected);
  });
});

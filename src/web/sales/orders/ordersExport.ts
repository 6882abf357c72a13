// The orders of a period as a spreadsheet, cut by the shop's days.
import { localDateTimeText, withinDates, type CsvTable } from '../../core/export';
import { piastresToPounds, statusStyle } from '../../core/ui';
import type { Order } from './types';

export const ORDERS_EXPORT_HEADERS = [
  'رقم الطلب',
  'التاريخ',
  'العميل',
  'الهاتف',
  'الإجمالي (جنيه)',
  'إجمالي طلب ملغي (جنيه)',
  'المدفوع (جنيه)',
  'المتبقي (جنيه)',
  'حالة الطلب',
  'حالة الدفع',
];

export function ordersTable(orders: readonly Order[], from: string, to: string): CsvTable {
  return {
    fileName: `orders-${from || 'start'}-${to || 'today'}.csv`,
    headers: ORDERS_EXPORT_HEADERS,
    rows: orders
      .filter((order) => withinDates(order.created_at, from, to))
      .map((order) => [
        order.order_number,
        localDateTimeText(order.created_at),
        order.customer_name,
        order.customer_phone,
        // A cancelled order's total is kept apart, so a column sum is what was sold.
        order.status === 'CANCELLED' ? '' : piastresToPounds(order.total_amount_piastres),
        order.status === 'CANCELLED' ? piastresToPounds(order.total_amount_piastres) : '',
        piastresToPounds(order.paid_amount_piastres),
        piastresToPounds(order.remaining_amount_piastres),
        statusStyle(order.status).label,
        statusStyle(order.payment_status).label,
      ]),
  };
}

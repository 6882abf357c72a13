// What a receipt shows of an order, as texts: every figure is the service's,
// only formatted here.
import { formatDateTime, formatPiastres, formatThousandths, statusStyle } from '../../../core/ui';
import { paymentMethodLabel, RECEIPT_TEXT } from '../labels';
import type { OrderDetail } from '../types';

export interface ReceiptLine {
  key: string;
  description: string;
  size: string;
  quantity: string;
  unitPrice: string;
  total: string;
}

export interface Receipt {
  number: string;
  date: string;
  customer: string;
  phone: string;
  lines: ReceiptLine[];
  total: string;
  paid: string;
  remaining: string;
  paymentStatus: string;
  paymentMethod: string;
  cancelled: boolean;
}

function sizeText(width: number | null | undefined, height: number | null | undefined): string {
  if (!width && !height) return '—';
  return RECEIPT_TEXT.sizeValue(width || 0, height || 0);
}

export function receiptOf(order: OrderDetail): Receipt {
  return {
    number: order.order_number,
    date: formatDateTime(order.created_at),
    customer: order.customer_name,
    phone: order.customer_phone,
    lines: (order.items ?? []).map((item) => ({
      key: item.id,
      description: item.item_description,
      size: sizeText(item.width_cm, item.height_cm),
      quantity: formatThousandths(item.quantity_scaled),
      unitPrice: formatPiastres(item.unit_price_piastres),
      total: formatPiastres(item.line_total_piastres),
    })),
    total: formatPiastres(order.total_amount_piastres),
    paid: formatPiastres(order.paid_amount_piastres),
    remaining: formatPiastres(order.remaining_amount_piastres),
    paymentStatus: statusStyle(order.payment_status).label,
    paymentMethod: order.payment_method ? paymentMethodLabel(order.payment_method) : '—',
    cancelled: order.status === 'CANCELLED',
  };
}

/** Millimetres of a length measured in CSS pixels (96 to the inch). */
export function pixelsToMillimetres(pixels: number): number {
  return (pixels * 25.4) / 96;
}

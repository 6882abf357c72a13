// What a receipt shows of an order, as texts: every figure is the service's
// (or, on a queued order's temporary receipt, the typed one priced by the
// same rules), only formatted here. One digit system on paper: Western digits
// for dates, quantities and money alike.
import { formatArea, formatDateWestern, formatDueDate, formatPiastres, formatQuantity, statusStyle } from '../../../core/ui';
import { EMPTY_SHOP_PROFILE, type ShopProfile } from '../../../core/shop/shopProfile';
import { paymentMethodLabel, RECEIPT_TEXT } from '../labels';
import type { OrderDetail } from '../types';

export interface ReceiptLine {
  key: string;
  description: string;
  size: string;
  /** Pieces, or for a line priced by area its area and pieces ("6 م² × 2"). */
  quantity: string;
  unitPrice: string;
  total: string;
}

export interface ReceiptShop {
  name: string;
  /** Address, phones and registrations, each a line of its own; empty ones left out. */
  details: string[];
  footer: string;
  logoDataUrl: string;
}

export interface Receipt {
  shop: ReceiptShop;
  number: string;
  date: string;
  customer: string;
  phone: string;
  cashier: string;
  /** The promised date, or "" when none was given. */
  due: string;
  lines: ReceiptLine[];
  total: string;
  paid: string;
  remaining: string;
  paymentStatus: string;
  paymentMethod: string;
  cancelled: boolean;
  /** A queued order's receipt: not yet recorded by the service. */
  temporary: boolean;
}

function sizeText(width: number | null | undefined, height: number | null | undefined): string {
  if (!width && !height) return '—';
  return RECEIPT_TEXT.sizeValue(width || 0, height || 0);
}

export function receiptShop(profile: ShopProfile): ReceiptShop {
  const details = [
    profile.address,
    profile.phones && RECEIPT_TEXT.phones(profile.phones),
    profile.taxNumber && RECEIPT_TEXT.taxNumber(profile.taxNumber),
    profile.commercialRegister && RECEIPT_TEXT.commercialRegister(profile.commercialRegister),
  ].filter((line): line is string => Boolean(line && line.trim()));
  return { name: profile.name, details, footer: profile.receiptFooter.trim(), logoDataUrl: profile.logoDataUrl };
}

type ReceiptItem = NonNullable<OrderDetail['items']>[number];

function quantityText(item: ReceiptItem): string {
  const pieces = formatQuantity(item.quantity_scaled);
  if (!item.priced_by_area) return pieces;
  return RECEIPT_TEXT.areaQuantity(formatArea(item.area_scaled), pieces);
}

export function receiptOf(order: OrderDetail, profile: ShopProfile = EMPTY_SHOP_PROFILE): Receipt {
  return {
    shop: receiptShop(profile),
    number: order.order_number,
    date: formatDateWestern(order.created_at, true),
    customer: order.customer_name,
    phone: order.customer_phone,
    cashier: order.cashier_name || '—',
    due: order.dueDate ? formatDueDate(order.dueDate) : '',
    lines: (order.items ?? []).map((item) => ({
      key: item.id,
      description: item.item_description,
      size: sizeText(item.width_cm, item.height_cm),
      quantity: quantityText(item),
      unitPrice: item.priced_by_area
        ? RECEIPT_TEXT.perSquareMetre(formatPiastres(item.unit_price_piastres))
        : formatPiastres(item.unit_price_piastres),
      total: formatPiastres(item.line_total_piastres),
    })),
    total: formatPiastres(order.total_amount_piastres),
    paid: formatPiastres(order.paid_amount_piastres),
    remaining: formatPiastres(order.remaining_amount_piastres),
    paymentStatus: statusStyle(order.payment_status).label,
    paymentMethod: order.payment_method ? paymentMethodLabel(order.payment_method) : '—',
    cancelled: order.status === 'CANCELLED',
    temporary: order.temporary === true,
  };
}

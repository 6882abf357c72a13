// The order records as the sales screens read and write them. Amounts come
// from the service in integer piastres; the client never computes one.

export type OrderStatus = 'DRAFT' | 'CONFIRMED' | 'IN_PRODUCTION' | 'READY' | 'DELIVERED' | 'CANCELLED';
export type PaymentStatus = 'FULLY_PAID' | 'PARTIALLY_PAID' | 'UNPAID';
export type PaymentMethod = 'CASH' | 'VODAFONE_CASH' | 'INSTAPAY' | 'BANK_TRANSFER' | 'DEFERRED';

/** One row of GET /api/v1/orders. Codes are kept as text: the service may send values we do not know. */
export interface Order {
  id: string;
  order_number: string;
  customer_name: string;
  customer_phone: string;
  total_amount_piastres: number;
  paid_amount_piastres: number;
  remaining_amount_piastres: number;
  status: OrderStatus | (string & {});
  payment_status?: PaymentStatus | (string & {}) | null;
  payment_method?: PaymentMethod | (string & {}) | null;
  created_at?: string | null;
  /** Every production job of the order was cancelled: it waits to be started over. */
  awaiting_restart?: boolean;
  customer_id?: string;
  /** "موعد التسليم" as the order carries it (`YYYY-MM-DD` or an ISO date and time); null when none. */
  dueDate?: string | null;
  /** Set on a row that stands for an order still in the outbox: it has no number yet. */
  queued?: QueuedOrderMark;
}

/** What a row of a queued order carries beside the figures it shows. */
export interface QueuedOrderMark {
  operationId: string;
  /** The order as it would print: its temporary receipt. */
  detail: OrderDetail;
}

/** An order line as the entry form sends it. */
export type OrderItemRequest = {
  productType: string;
  itemDescription: string;
  widthCm: number | null;
  heightCm: number | null;
  /** Pounds as decimal text, as typed. */
  unitPrice: string;
  /** Decimal text, as typed. */
  quantity: string;
};

/** A customer typed in at the counter whose registration could not reach the service. */
export type QueuedNewCustomer = {
  name: string;
  phone: string;
  /** The key of the form's own registration, so the push does not register the customer twice. */
  idempotencyKey?: string;
};

/** Body of POST /api/v1/orders, and the payload of a queued order. */
export type OrderCreateRequest = {
  customerId: string;
  /** Only in a queued order whose customer is still to be registered (then `customerId` is empty). */
  customer?: QueuedNewCustomer;
  paymentMethod: PaymentMethod;
  items: OrderItemRequest[];
  /** The deposit taken at the counter, pounds as decimal text as typed; absent when the field was left empty. */
  paidAmount?: string;
  /** "موعد التسليم": `YYYY-MM-DD`, or with a local time `YYYY-MM-DDTHH:MM`; absent when none was promised. */
  dueDate?: string;
};

/** The fields of a catalogue product that the entry form offers. */
export interface CatalogueProduct {
  id: string;
  name: string;
  code?: string | null;
  /** The price the order line starts from (still editable), in piastres. */
  default_price_piastres?: number | null;
  /** The product's kind of work (its workflow's), e.g. BANNER. */
  product_type?: string | null;
  /** The unit it is sold by; "متر مربع" prices a line by its area. */
  default_unit?: string | null;
}

/** The detail read of one order (GET /api/v1/orders/{id}), the fields a receipt prints. */
export interface OrderDetail {
  id: string;
  order_number: string;
  customer_name: string;
  customer_phone: string;
  total_amount_piastres: number;
  paid_amount_piastres: number;
  remaining_amount_piastres: number;
  status?: string;
  payment_status?: string | null;
  payment_method?: string | null;
  created_at?: string | null;
  dueDate?: string | null;
  /** Who took the order (full name, else user name). */
  cashier_name?: string | null;
  /** A queued order's receipt: not yet recorded by the service. */
  temporary?: boolean;
  /** What the treasury holds for the order by method (refunds netted out): what a cancel would pay back. */
  collected_by_method?: ReadonlyArray<CollectedAmount>;
  items?: ReadonlyArray<{
    id: string;
    item_description: string;
    width_cm?: number | null;
    height_cm?: number | null;
    unit_price_piastres?: number;
    quantity_scaled?: number;
    line_total_piastres?: number;
    /** Sold by the square metre: the total is area × pieces × unit price. */
    priced_by_area?: boolean;
    /** The line's area in thousandths of a square metre, when priced by area. */
    area_scaled?: number | null;
  }>;
}

/** Money held for an order under one payment method, in piastres. */
export interface CollectedAmount {
  method: string;
  amount_piastres: number;
}

/** The status filter: every order, one order status, or the orders that still owe money. */
export type StatusFilter = 'ALL' | 'OWING' | 'CONFIRMED' | 'IN_PRODUCTION' | 'READY' | 'DELIVERED' | 'CANCELLED';

export type ReceiptLayout = 'a5' | 'thermal';

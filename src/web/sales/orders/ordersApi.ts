// The orders screens' calls: cached reads through apiClient, writes direct.
import { apiClient, directRequest } from '../../core/api';
import { CUSTOMERS_PATH } from '../customers/customersApi';
import type { Customer } from '../customers/types';
import { ACTIVE_PRODUCTS_PATH } from '../inventory/inventoryApi';
import type { CatalogueProduct, Order, OrderCreateRequest, OrderDetail, PaymentMethod } from './types';

export { createCustomer } from '../customers/customersApi';
export { failureMessage, makeIdempotencyKey, SubmissionKey, type DirectResult } from '../../core/api';

export const ORDERS_PATH = '/api/v1/orders';

interface ItemsAnswer<T> {
  items?: T[];
}

function orderPath(orderId: string, action?: string): string {
  const path = `${ORDERS_PATH}/${encodeURIComponent(orderId)}`;
  return action ? `${path}/${action}` : path;
}

export function readOrders(token: string) {
  return apiClient.get<ItemsAnswer<Order> | null>(ORDERS_PATH, token);
}

export function readCustomers(token: string) {
  return apiClient.get<ItemsAnswer<Customer> | null>(CUSTOMERS_PATH, token);
}

/** The active catalogue the entry form offers. */
export function readProducts(token: string) {
  return apiClient.get<CatalogueProduct[] | null>(ACTIVE_PRODUCTS_PATH, token);
}

export function readOrderDetail(token: string, orderId: string) {
  return apiClient.get<OrderDetail | null>(orderPath(orderId), token);
}

/** After a change the cached list is stale: dropping it keeps an unreachable service from bringing it back. */
export async function dropCachedOrders(): Promise<void> {
  await apiClient.invalidateCache(ORDERS_PATH);
}

export function createOrder(token: string, body: OrderCreateRequest & { idempotencyKey: string }) {
  return directRequest<{ id?: unknown; order_number?: unknown } | null>(ORDERS_PATH, { token, method: 'POST', body });
}

/** `keepPaid`: the shop keeps what was paid instead of paying it back. */
export function cancelOrder(
  token: string,
  orderId: string,
  reason: string,
  returnMaterialsToInventory = true,
  keepPaid = false,
  cashSessionId?: string,
) {
  return directRequest<unknown>(orderPath(orderId, 'cancel'), {
    token,
    method: 'POST',
    body: { reason, returnMaterialsToInventory, keepPaid, ...(cashSessionId ? { cashSessionId } : {}) },
  });
}

export function deleteOrder(token: string, orderId: string) {
  return directRequest<{ message?: string } | null>(orderPath(orderId), { token, method: 'DELETE' });
}

export interface Collection {
  /** Pounds as decimal text, as typed. */
  amount: string;
  paymentMethod: PaymentMethod;
  idempotencyKey: string;
  /** The drawer cash went into, when the form named one. */
  cashSessionId?: string;
}

export function postPayment(token: string, orderId: string, collection: Collection) {
  return directRequest<Order | null>(orderPath(orderId, 'payments'), { token, method: 'POST', body: collection });
}

export function postDelivery(token: string, orderId: string, terms: { idempotencyKey?: string; confirmRemaining?: number } = {}) {
  return directRequest<Order | null>(orderPath(orderId, 'deliver'), { token, method: 'POST', body: terms });
}

// The customer register's calls: the cached list through apiClient, the create request direct.
import { apiClient, directRequest } from '../../core/api';
import type { Customer, CustomerCreateRequest } from './types';

export const CUSTOMERS_PATH = '/api/v1/customers';

export interface CustomerList {
  /** Null when the answer carried no list: the screen keeps the one it shows. */
  customers: Customer[] | null;
  /** The list came from the local copy. */
  offline: boolean;
}

/** The register, live or from the local copy; rejects when neither answers. */
export async function loadCustomers(token: string): Promise<CustomerList> {
  const answer = await apiClient.get<{ items?: Customer[] } | null>(CUSTOMERS_PATH, token);
  const items = answer.data?.items;
  return { customers: Array.isArray(items) ? items : null, offline: answer._isOfflineCache };
}

/** Registers a customer; the answer carries the new customer's id. */
export function createCustomer(token: string, body: CustomerCreateRequest) {
  return directRequest<{ id?: unknown } | null>(CUSTOMERS_PATH, { token, method: 'POST', body });
}

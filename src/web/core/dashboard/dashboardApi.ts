// The dashboard's reads: the service's summary and the order list, both cached.
import { apiClient } from '../api';
import type { DashboardOrder, DashboardSummary } from './types';

export const SUMMARY_PATH = '/api/v1/reports/dashboard-summary';
export const ORDERS_PATH = '/api/v1/orders';

/** Both reads at once; rejects when either has neither an answer nor a cached copy. */
export function readDashboard(token: string) {
  return Promise.all([
    apiClient.get<DashboardSummary>(SUMMARY_PATH, token),
    apiClient.get<{ items?: DashboardOrder[] }>(ORDERS_PATH, token),
  ]);
}

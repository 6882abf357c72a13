// The dashboard's reads: the service's summary and the order list, both cached.
import { apiClient, directRequest } from '../api';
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

/** The first-day steps a new shop takes before its first order, each ticked by what the service holds. */
export type SetupItemId = 'shop' | 'cash' | 'products' | 'materials' | 'staff';

type Check = (data: unknown) => boolean;

const itemsOf = (data: unknown): Record<string, unknown>[] => {
  const list = Array.isArray(data) ? data : (data as { items?: unknown } | null)?.items;
  return Array.isArray(list) ? (list as Record<string, unknown>[]) : [];
};

const filled = (value: unknown) =>
  Array.isArray(value) ? value.some((entry) => String(entry ?? '').trim() !== '') : typeof value === 'string' && value.trim() !== '';

const SETUP_CHECKS: ReadonlyArray<readonly [SetupItemId, string, Check]> = [
  [
    'shop',
    '/api/v1/settings/shop',
    (data) => filled((data as { address?: unknown })?.address) || filled((data as { phones?: unknown })?.phones),
  ],
  ['cash', '/api/v1/treasury/manual-additions', (data) => itemsOf(data).length > 0],
  [
    'products',
    '/api/v1/products?includeInactive=true',
    (data) => itemsOf(data).some((product) => Boolean(product.workflow_id) && Number(product.default_price_piastres) > 0),
  ],
  [
    'materials',
    '/api/v1/inventory/materials',
    (data) => itemsOf(data).some((material) => Number(material.minimum_stock_threshold_scaled) > 0),
  ],
  // The administrator's own account is the first; staff are the others.
  ['staff', '/api/v1/users', (data) => itemsOf(data).length > 1],
];

/**
 * Which first-day steps are done, all read at once. A step whose read the
 * service refuses (404 from a service without it, for instance) counts as not
 * done; null when the service could not be reached at all (claim nothing).
 */
export async function readSetupProgress(token: string): Promise<Record<SetupItemId, boolean> | null> {
  const answers = await Promise.all(SETUP_CHECKS.map(([, path]) => directRequest<unknown>(path, { token })));
  if (answers.some((answer) => answer.kind === 'unreachable' || answer.kind === 'not-json')) return null;
  const progress = {} as Record<SetupItemId, boolean>;
  SETUP_CHECKS.forEach(([id, , check], at) => {
    const answer = answers[at]!;
    progress[id] = answer.kind === 'ok' && check(answer.data);
  });
  return progress;
}

// The reports screen's calls, all direct: the five reads of one load and an order's profitability.
import { directRequest, type DirectResult } from '../../core/api';
import type { CashFlowSummary, MonthlyPnl, OrderChoice, OrderProfitability, TopCustomerRow, TopProductRow } from './types';

export { failureMessage, usableReads, type DirectResult } from '../../core/api';

export const REPORT_PATHS = {
  pnl: '/api/v1/reports/monthly-pnl',
  cashFlow: '/api/v1/reports/cash-flow',
  topProducts: '/api/v1/reports/top-products',
  topCustomers: '/api/v1/reports/top-customers',
  orders: '/api/v1/orders',
  profitability: '/api/v1/reports/profitability/order',
} as const;

/** How many rows a ranking asks for. */
const RANKING_LIMIT = 10;

/**
 * The five reads of one load: the monthly statement, the cash flow, the two rankings
 * over the given dates and the orders the inspector offers.
 */
export function readReports(token: string, { dateFrom, dateTo }: { dateFrom: string; dateTo: string }) {
  const range = `dateFrom=${dateFrom}&dateTo=${dateTo}&limit=${RANKING_LIMIT}`;
  return Promise.all([
    directRequest<MonthlyPnl>(REPORT_PATHS.pnl, { token }),
    directRequest<CashFlowSummary>(REPORT_PATHS.cashFlow, { token }),
    directRequest<TopProductRow[] | null>(`${REPORT_PATHS.topProducts}?${range}`, { token }),
    directRequest<TopCustomerRow[] | null>(`${REPORT_PATHS.topCustomers}?${range}`, { token }),
    directRequest<{ items?: OrderChoice[] } | null>(REPORT_PATHS.orders, { token }),
  ] as const);
}

export function readOrderProfitability(token: string, orderId: string) {
  return directRequest<OrderProfitability>(`${REPORT_PATHS.profitability}/${encodeURIComponent(orderId)}`, { token });
}

/** A request that never reached a readable answer fails the whole load. */
export function failureOf(result: DirectResult): unknown {
  if (result.kind === 'unreachable') return result.error;
  if (result.kind === 'not-json') return new Error(`Answer with status ${result.status} is not JSON`);
  return undefined;
}

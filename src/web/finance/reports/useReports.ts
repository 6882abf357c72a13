import { useCallback, useState } from 'react';
import { useLoad } from '../../core/ui';
import { periodDates } from './period';
import { INSPECTOR_TEXT } from './labels';
import { failureMessage, failureOf, readOrderProfitability, readReports, usableReads } from './reportsApi';
import type { CashFlowSummary, MonthlyPnl, OrderChoice, OrderProfitability, ReportPeriod, TopCustomerRow, TopProductRow } from './types';

interface Figures {
  pnl: MonthlyPnl | null;
  cashFlow: CashFlowSummary | null;
  topProducts: TopProductRow[];
  topCustomers: TopCustomerRow[];
  orders: OrderChoice[];
}

const NO_FIGURES: Figures = { pnl: null, cashFlow: null, topProducts: [], topCustomers: [], orders: [] };

/**
 * What the reports screen's tabs share: the chosen period, the five reads loaded for it
 * as one unit, and the order inspector's pick and figures, which outlast a tab switch.
 */
export function useReports(token: string) {
  const [period, setPeriod] = useState<ReportPeriod>('THIS_MONTH');
  // A new period is a new read: a slow answer for a period the user has already
  // left does not overwrite the newer one.
  const read = useCallback(async () => usableReads(await readReports(token, periodDates(period))), [token, period]);
  const report = useLoad(read, {
    initial: NO_FIGURES,
    take: ([pnl, cashFlow, topProducts, topCustomers, orders], shown) => ({
      pnl: pnl.kind === 'ok' ? pnl.data : shown.pnl,
      cashFlow: cashFlow.kind === 'ok' ? cashFlow.data : shown.cashFlow,
      topProducts: topProducts.kind === 'ok' ? (topProducts.data ?? []) : shown.topProducts,
      topCustomers: topCustomers.kind === 'ok' ? (topCustomers.data ?? []) : shown.topCustomers,
      orders: orders.kind === 'ok' ? (orders.data?.items ?? []) : shown.orders,
    }),
    log: '[ReportsView] Error loading reports:',
  });
  const [chosenOrder, setChosenOrder] = useState('');
  const [profitability, setProfitability] = useState<OrderProfitability | null>(null);
  // Why the last answer to arrive brought no figures; empty when it brought them.
  const [inspectFailure, setInspectFailure] = useState('');

  async function inspect(orderId: string) {
    setChosenOrder(orderId);
    if (orderId === '') return;
    // Each pick shows whichever answer arrives last; the heading names the
    // order the figures belong to.
    const answer = await readOrderProfitability(token, orderId);
    if (answer.kind === 'ok') {
      setProfitability(answer.data);
      setInspectFailure('');
      return;
    }
    if (answer.kind !== 'refused') console.error('[ReportsView] Error loading order profitability:', failureOf(answer));
    setInspectFailure(failureMessage(answer, { fallback: INSPECTOR_TEXT.failed }));
  }

  return {
    loading: report.loading,
    loaded: report.loaded,
    loadFailure: report.failure,
    retry: () => void report.reload(),
    period,
    setPeriod,
    ...report.data,
    chosenOrder,
    profitability,
    inspectFailure,
    inspect,
  };
}

import { useEffect, useRef, useState } from 'react';
import { periodDates } from './period';
import { INSPECTOR_TEXT } from './labels';
import { failureMessage, failureOf, isFailedRead, readOrderProfitability, readReports, type DirectResult } from './reportsApi';
import type { CashFlowSummary, MonthlyPnl, OrderChoice, OrderProfitability, ReportPeriod, TopCustomerRow, TopProductRow } from './types';

/**
 * What the reports screen's tabs share: the chosen period, the five reads loaded for it
 * as one unit, and the order inspector's pick and figures, which outlast a tab switch.
 */
export function useReports(token: string) {
  const [loading, setLoading] = useState(true);
  const [period, setPeriod] = useState<ReportPeriod>('THIS_MONTH');
  const [pnl, setPnl] = useState<MonthlyPnl | null>(null);
  const [cashFlow, setCashFlow] = useState<CashFlowSummary | null>(null);
  const [topProducts, setTopProducts] = useState<TopProductRow[]>([]);
  const [topCustomers, setTopCustomers] = useState<TopCustomerRow[]>([]);
  const [orders, setOrders] = useState<OrderChoice[]>([]);
  const [chosenOrder, setChosenOrder] = useState('');
  const [profitability, setProfitability] = useState<OrderProfitability | null>(null);
  // Why the last answer to arrive brought no figures; empty when it brought them.
  const [inspectFailure, setInspectFailure] = useState('');
  const [loadFailure, setLoadFailure] = useState<DirectResult | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [attempt, setAttempt] = useState(0);
  // Only the latest load may write: a slow answer for a period the user has
  // already left must not overwrite the newer one.
  const loadGeneration = useRef(0);

  useEffect(() => {
    const generation = ++loadGeneration.current;
    const current = () => generation === loadGeneration.current;
    setLoading(true);
    void (async () => {
      const answers = await readReports(token, periodDates(period));
      if (!current()) return;
      const [pnlAnswer, cashAnswer, productsAnswer, customersAnswer, ordersAnswer] = answers;
      const failed = answers.find(isFailedRead);
      if (failed !== undefined) {
        console.error('[ReportsView] Error loading reports:', failureOf(failed) ?? `HTTP ${'status' in failed ? failed.status : '?'}`);
        setLoadFailure(failed);
      } else {
        setLoadFailure(null);
        setLoaded(true);
        if (pnlAnswer.kind === 'ok') setPnl(pnlAnswer.data);
        if (cashAnswer.kind === 'ok') setCashFlow(cashAnswer.data);
        if (productsAnswer.kind === 'ok') setTopProducts(productsAnswer.data ?? []);
        if (customersAnswer.kind === 'ok') setTopCustomers(customersAnswer.data ?? []);
        if (ordersAnswer.kind === 'ok') setOrders(ordersAnswer.data?.items ?? []);
      }
      setLoading(false);
    })();
  }, [token, period, attempt]);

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
    loading,
    loaded,
    loadFailure,
    retry: () => setAttempt((n) => n + 1),
    period,
    setPeriod,
    pnl,
    cashFlow,
    topProducts,
    topCustomers,
    orders,
    chosenOrder,
    profitability,
    inspectFailure,
    inspect,
  };
}

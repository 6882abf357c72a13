import { useState } from 'react';
import { LoadFailure, LoadingCard, PageHeader, TabBar } from '../../core/ui';
import { CashFlowTab } from './CashFlowTab';
import { REPORT_TABS, REPORTS_TEXT } from './labels';
import { MonthlyStatementTab } from './MonthlyStatementTab';
import { OrderInspectorTab } from './OrderInspectorTab';
import { PeriodBar } from './PeriodBar';
import { TopCustomersTab } from './TopCustomersTab';
import { TopProductsTab } from './TopProductsTab';
import type { ReportTab } from './types';
import { useReports } from './useReports';

/**
 * The reports screen: the period above five tabs (the monthly statement, the cash flow,
 * the two rankings and the order inspector). What the tabs show comes from `useReports`.
 */
export function ReportsView({ token }: { token: string }) {
  const reports = useReports(token);
  const [tab, setTab] = useState<ReportTab>('pnl');
  const { loaded, loadFailure, pnl, cashFlow } = reports;

  if (reports.loading && !loadFailure) return <LoadingCard text={REPORTS_TEXT.loading} />;

  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={REPORTS_TEXT.title} subtitle={REPORTS_TEXT.subtitle} />

      <PeriodBar period={reports.period} onPeriod={reports.setPeriod} />

      {loadFailure !== null && (
        <LoadFailure title={REPORTS_TEXT.loadFailed} failure={loadFailure} onRetry={reports.retry} compact={loaded} />
      )}

      <div className={`erp-card overflow-hidden${loaded ? '' : ' hidden'}`}>
        <div className="px-4">
          <TabBar<ReportTab> tabs={REPORT_TABS} active={tab} onSelect={setTab} />
        </div>
        <div className="p-6">
          {tab === 'pnl' && pnl && <MonthlyStatementTab pnl={pnl} />}
          {tab === 'cashflow' && cashFlow && <CashFlowTab summary={cashFlow} />}
          {tab === 'products' && <TopProductsTab rows={reports.topProducts} />}
          {tab === 'customers' && <TopCustomersTab rows={reports.topCustomers} />}
          {tab === 'orderInspector' && (
            <OrderInspectorTab
              orders={reports.orders}
              chosenOrder={reports.chosenOrder}
              profitability={reports.profitability}
              failure={reports.inspectFailure}
              onInspect={(orderId) => void reports.inspect(orderId)}
            />
          )}
        </div>
      </div>
    </div>
  );
}

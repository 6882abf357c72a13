import { useCallback, useEffect } from 'react';
import type { SignedInUser } from '../auth';
import { displayName, isListedTab } from '../frame/navigation';
import { LoadingCard } from '../ui/LoadingCard';
import { materialUnitLabel } from '../ui/units';
import { useLoad } from '../ui/useLoad';
import { PackagePlusIcon, PlusIcon, ReceiptIcon, SparklesIcon, UserPlusIcon } from '../ui/icons';
import { preloadCharts, ProductionStagesCard, SalesTrendCard } from './ChartCards';
import { OwnerWithdrawalsNotice } from './OwnerWithdrawalsNotice';
import { RecentOrdersCard } from './RecentOrdersCard';
import { StatCard } from './StatCard';
import { StockAlertsCard } from './StockAlertsCard';
import { readDashboard } from './dashboardApi';
import { DASHBOARD_TEXT as TEXT } from './labels';
import { SetupStrip } from './SetupStrip';
import {
  RECENT_ORDER_LIMIT,
  liveStages,
  liveStockAlerts,
  recentOrderRows,
  salesWeek,
  shopStateLine,
  visibleStatCards,
  type CardField,
} from './summary';
import { hasAnyRole } from '../auth/roles';
import type { DashboardOrder, DashboardSummary } from './types';

export interface DashboardProps {
  token: string;
  user: SignedInUser | null;
  onNavigate?: (id: string) => void;
  /** "طلب جديد": the orders screen with its entry form open (else the orders screen alone). */
  onNewOrder?: () => void;
}

interface DashboardState {
  summary: DashboardSummary | null;
  orders: DashboardOrder[];
  /** The order list was read at least once (an empty shop is not a reason for sample rows). */
  ordersRead: boolean;
  /** The last answer carried no summary: the figures shown, if any, are an earlier one's. */
  summaryMissing: boolean;
}

const NOTHING_SHOWN: DashboardState = { summary: null, orders: [], ordersRead: false, summaryMissing: false };

// Which roles each figure is for, as the service sends them.
const CARD_ROLES: Record<CardField, readonly string[] | null> = {
  monthRevenueEgp: ['ADMIN', 'ACCOUNTANT', 'MANAGER'],
  treasury: ['ADMIN', 'ACCOUNTANT', 'MANAGER'],
  todayRevenueEgp: ['ADMIN', 'ACCOUNTANT', 'MANAGER'],
  outstandingEgp: ['ADMIN', 'ACCOUNTANT', 'MANAGER', 'CASHIER'],
  totalCustomers: ['ADMIN', 'CASHIER', 'MANAGER', 'ACCOUNTANT'],
  lowStockCount: ['ADMIN', 'MANAGER', 'ACCOUNTANT'],
  activeOrdersCount: null,
  todayOrdersCount: null,
};

function cardAllowed(user: SignedInUser | null, field: CardField): boolean {
  const roles = CARD_ROLES[field];
  return !user || roles === null || hasAnyRole(user, roles);
}

function hasContent(value: unknown): value is DashboardSummary {
  return value !== null && typeof value === 'object' && !Array.isArray(value) && Object.keys(value).length > 0;
}

type DashboardAnswer = Awaited<ReturnType<typeof readDashboard>>;

function takeDashboard([summaryRead, ordersRead]: DashboardAnswer, shown: DashboardState): DashboardState {
  const summary = summaryRead.data;
  const items = ordersRead.data?.items;
  const fresh = hasContent(summary);
  return {
    summary: fresh ? summary : shown.summary,
    orders: Array.isArray(items) ? items.slice(0, RECENT_ORDER_LIMIT) : shown.orders,
    ordersRead: shown.ordersRead || Array.isArray(items),
    summaryMissing: !fresh,
  };
}

const anyKept = ([summaryRead, ordersRead]: DashboardAnswer) => summaryRead._isOfflineCache || ordersRead._isOfflineCache;

/** The first screen after sign-in: greeting, shortcuts, key figures, charts and latest orders. */
export function Dashboard({ token, user, onNavigate, onNewOrder }: DashboardProps) {
  // The charts' code loads while the figures are on the way, not after them.
  useEffect(() => {
    preloadCharts().catch(() => {});
  }, []);
  const read = useCallback(() => readDashboard(token), [token]);
  const { data, loading, offline, failure } = useLoad(read, {
    initial: NOTHING_SHOWN,
    take: takeDashboard,
    offline: anyKept,
    log: '[Dashboard] Load error:',
  });

  if (loading) return <LoadingCard text={TEXT.loading} />;

  const { summary, orders, ordersRead } = data;
  const message = failure !== null ? TEXT.unreachable : data.summaryMissing ? TEXT.summaryFailed : null;
  const week = salesWeek(summary);
  const recent = recentOrderRows(orders, ordersRead);
  const stages = liveStages(summary);
  const alerts = liveStockAlerts(summary, materialUnitLabel);
  const stateLine = shopStateLine(summary);
  const isAdmin = hasAnyRole(user, ['ADMIN']);
  // Before any summary arrives, the cards a role may act on, as the service decides them.
  const allowed = (field: CardField) => cardAllowed(user, field);
  const greetingName = displayName(user) || TEXT.defaultName;
  const go = (id: string) => onNavigate?.(id);
  // A shortcut shows only when its section is open to the user's roles: a button that leads nowhere is worse than none.
  const offers = (id: string) => isListedTab(user, id);

  return (
    <>
      <section className="erp-card flex flex-col gap-4 p-6 lg:flex-row lg:items-center lg:justify-between" data-testid="greeting">
        <div className="min-w-0">
          <div className="flex flex-wrap items-center gap-3">
            <h2 className="text-2xl font-black text-slate-900">{TEXT.greeting(greetingName)}</h2>
            {offline && <span className="badge badge-warning">{TEXT.offline}</span>}
          </div>
          <p className="mt-2 text-sm text-slate-500">{cardAllowed(user, 'monthRevenueEgp') ? TEXT.intro : TEXT.introFloor}</p>
          {message && (
            <p
              className="mt-3 inline-flex rounded-lg border border-amber-200 bg-amber-50 px-3 py-1.5 text-xs font-bold text-amber-800"
              role="status"
            >
              {message}
            </p>
          )}
        </div>
        {stateLine && (
          <span
            className="inline-flex shrink-0 items-center gap-2 self-start rounded-full border border-blue-100 bg-blue-50 px-4 py-2 text-sm font-bold text-blue-700 lg:self-center"
            data-testid="shop-state"
          >
            <SparklesIcon size="1rem" />
            {stateLine}
          </span>
        )}
      </section>

      {isAdmin && <SetupStrip token={token} onNavigate={onNavigate} />}

      <div className="flex flex-wrap gap-3">
        {offers('orders') && (
          <button
            type="button"
            className="btn-primary"
            title={TEXT.newOrderShortcut}
            aria-keyshortcuts="Alt+N"
            onClick={() => (onNewOrder ? onNewOrder() : go('orders'))}
          >
            <PlusIcon />
            {TEXT.newOrder}
          </button>
        )}
        {offers('customers') && (
          <button type="button" className="btn-secondary" onClick={() => go('customers')}>
            <UserPlusIcon size="1rem" />
            {TEXT.newCustomer}
          </button>
        )}
        {offers('inventory') && (
          <button type="button" className="btn-secondary" onClick={() => go('inventory')}>
            <PackagePlusIcon size="1rem" />
            {TEXT.addMaterial}
          </button>
        )}
        {offers('finances') && (
          <button type="button" className="btn-secondary" onClick={() => go('finances')}>
            <ReceiptIcon size="1rem" />
            {TEXT.recordExpense}
          </button>
        )}
      </div>

      <div className="grid grid-cols-1 gap-6 md:grid-cols-2 xl:grid-cols-4" data-testid="stat-cards">
        {visibleStatCards(summary, allowed).map((card) => (
          <StatCard key={card.title} {...card} />
        ))}
      </div>

      {/* Only the shop's own figures: a chart without them is left out, never filled with samples. */}
      {(week.live || stages) && (
        <div className="grid grid-cols-1 gap-6 xl:grid-cols-2">
          {week.live && <SalesTrendCard points={week.points} live />}
          {stages && <ProductionStagesCard stages={stages} />}
        </div>
      )}

      {/* Side by side only when the content area itself is wide: the orders table needs the room. */}
      {((offers('orders') && !recent.sample) || alerts) && (
        <div className="@container">
          <div className="grid grid-cols-1 gap-6 @6xl:grid-cols-12">
            {offers('orders') && !recent.sample && <RecentOrdersCard rows={recent.rows} onNavigate={onNavigate} />}
            {alerts && <StockAlertsCard alerts={alerts} onNavigate={offers('inventory') ? onNavigate : undefined} />}
          </div>
        </div>
      )}

      {/* A summary without the figure was sent to a role that does not see the treasury: no strip, not 0.00. */}
      {!(summary && summary.totalOwnerWithdrawalsEgp === undefined) && <OwnerWithdrawalsNotice total={summary?.totalOwnerWithdrawalsEgp} />}
    </>
  );
}

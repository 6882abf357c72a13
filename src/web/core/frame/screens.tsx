// Which screen each tab shows. Every screen but the dashboard is its own
// chunk, fetched the first time its tab opens.
import type { ComponentType, ReactNode } from 'react';
import type { SignedInUser } from '../auth';
import { Dashboard } from '../dashboard';
import { LoadingCard } from '../ui/LoadingCard';
import { lazyChunk } from './lazyChunk';
import type { TabId } from './navigation';

interface ScreenProps {
  token: string;
  /** The signed-in user, for screens that show only what the user's roles can do. */
  user?: SignedInUser | null;
  /** Counted up each time a new order is asked for (the dashboard's button, Alt+N): the orders screen opens its form. */
  newOrderRequest?: number;
}

function screen<M>(load: () => Promise<M>, pick: (module: M) => ComponentType<ScreenProps>): ComponentType<ScreenProps> {
  return lazyChunk(async () => pick(await load()), { fallback: <LoadingCard text="جاري تحميل الصفحة..." /> });
}

const SCREENS: Record<Exclude<TabId, 'dashboard'>, ComponentType<ScreenProps>> = {
  customers: screen(
    () => import('../../sales/customers/CustomersView'),
    (m) => m.CustomersView,
  ),
  orders: screen(
    () => import('../../sales/orders/OrdersView'),
    (m) => m.OrdersView,
  ),
  production: screen(
    () => import('../../sales/production/ProductionView'),
    (m) => m.ProductionView,
  ),
  inventory: screen(
    () => import('../../sales/inventory/InventoryView'),
    (m) => m.InventoryView,
  ),
  finances: screen(
    () => import('../../finance/finances/FinancesView'),
    (m) => m.FinancesView,
  ),
  reports: screen(
    () => import('../../finance/reports/ReportsView'),
    (m) => m.ReportsView,
  ),
  admin: screen(
    () => import('../../finance/admin/AdminView'),
    (m) => m.AdminView,
  ),
};

export interface ScreenContext {
  token: string;
  user: SignedInUser | null;
  onNavigate: (id: string) => void;
  /** Opens the orders screen with its entry form. */
  onNewOrder?: () => void;
  newOrderRequest?: number;
}

/** The screen of a tab; any id outside the table shows the dashboard. */
export function renderScreen(tab: string, { token, user, onNavigate, onNewOrder, newOrderRequest = 0 }: ScreenContext): ReactNode {
  const Screen = Object.hasOwn(SCREENS, tab) ? SCREENS[tab as keyof typeof SCREENS] : undefined;
  if (!Screen) return <Dashboard token={token} user={user} onNavigate={onNavigate} {...(onNewOrder ? { onNewOrder } : {})} />;
  return <Screen token={token} user={user} newOrderRequest={newOrderRequest} />;
}

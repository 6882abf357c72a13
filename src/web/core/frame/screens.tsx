// Which screen each tab shows. Every screen but the dashboard is its own
// chunk, fetched the first time its tab opens. A screen whose module is not in
// this build yet shows a small card instead of breaking the build.
import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';
import type { SignedInUser } from '../auth';
import { Dashboard } from '../dashboard';
import { LoadingCard } from '../ui/LoadingCard';
import type { TabId } from './navigation';

interface ScreenProps {
  token: string;
}

type ScreenModule = Record<string, ComponentType<ScreenProps> | undefined>;

const screenModules = import.meta.glob<ScreenModule>([
  '../../sales/customers/CustomersView.tsx',
  '../../sales/orders/OrdersView.tsx',
  '../../sales/production/ProductionView.tsx',
  '../../sales/inventory/InventoryView.tsx',
  '../../finance/finances/FinancesView.tsx',
  '../../finance/reports/ReportsView.tsx',
  '../../finance/admin/AdminView.tsx',
]);

function PendingScreen({ title }: { title: string }) {
  return (
    <div className="erp-card flex flex-col items-center gap-3 p-12 text-center">
      <span className="text-4xl" aria-hidden="true">
        🛠️
      </span>
      <h2 className="text-lg font-black text-slate-900">{title}</h2>
      <p className="text-sm text-slate-500">قيد الإعداد</p>
    </div>
  );
}

function lazyScreen(modulePath: string, exportName: string, title: string): ComponentType<ScreenProps> {
  const load = screenModules[modulePath];
  if (!load) return () => <PendingScreen title={title} />;
  return lazy(async () => {
    const module = await load();
    const Screen = module[exportName];
    if (!Screen) throw new Error(`${exportName} is missing from ${modulePath}`);
    return { default: Screen };
  });
}

const SCREENS: Record<Exclude<TabId, 'dashboard'>, ComponentType<ScreenProps>> = {
  customers: lazyScreen('../../sales/customers/CustomersView.tsx', 'CustomersView', 'العملاء'),
  orders: lazyScreen('../../sales/orders/OrdersView.tsx', 'OrdersView', 'الطلبات والمبيعات'),
  production: lazyScreen('../../sales/production/ProductionView.tsx', 'ProductionView', 'ورشة الإنتاج'),
  inventory: lazyScreen('../../sales/inventory/InventoryView.tsx', 'InventoryView', 'المخزون والخامات'),
  finances: lazyScreen('../../finance/finances/FinancesView.tsx', 'FinancesView', 'الخزينة والسيولة'),
  reports: lazyScreen('../../finance/reports/ReportsView.tsx', 'ReportsView', 'التقارير والأرباح'),
  admin: lazyScreen('../../finance/admin/AdminView.tsx', 'AdminView', 'الإعدادات والرقابة'),
};

export interface ScreenContext {
  token: string;
  user: SignedInUser | null;
  onNavigate: (id: string) => void;
}

/** The screen of a tab; any id outside the table shows the dashboard. */
export function renderScreen(tab: string, { token, user, onNavigate }: ScreenContext): ReactNode {
  const Screen = Object.hasOwn(SCREENS, tab) ? SCREENS[tab as keyof typeof SCREENS] : undefined;
  if (!Screen) return <Dashboard token={token} user={user} onNavigate={onNavigate} />;
  return (
    <Suspense fallback={<LoadingCard text="جاري تحميل الصفحة..." />}>
      <Screen token={token} />
    </Suspense>
  );
}

// The dashboard's records (the service's summary and order list) and what its cards draw.
import type { BadgeHue } from '../ui/statusTable';

export type AmountText = string | number | null;

export interface DashboardSummary {
  monthRevenueEgp?: AmountText;
  todayRevenueEgp?: AmountText;
  treasury?: { totalTreasuryEgp?: AmountText; cashEgp?: AmountText } | null;
  activeOrdersCount?: number | null;
  todayOrdersCount?: number | null;
  lowStockCount?: number | null;
  totalCustomers?: number | null;
  outstandingEgp?: AmountText;
  pendingPaymentsCount?: number | null;
  last7DaysRevenue?: { day: string; revenuePiastres: number }[] | null;
  totalOwnerWithdrawalsEgp?: string | number | null;
  /** Open production jobs by the step they stand at (newer services). */
  productionStages?: { stage: string; count: number }[] | null;
  /** Materials at or under their reorder threshold, quantities in thousandths (newer services). */
  stockAlerts?: { name: string; quantityScaled: number; thresholdScaled: number; unit: string }[] | null;
}

export type CardColor = 'blue' | 'emerald' | 'amber' | 'rose';
export type CardIcon = 'dollar' | 'cart' | 'wallet' | 'warning' | 'userPlus' | 'receipt' | 'packagePlus' | 'sparkles';

export interface StatCardModel {
  title: string;
  value: string;
  icon: CardIcon;
  trend: string;
  trendDirection: 'up' | 'down';
  badgeText: string;
  color: CardColor;
}

export interface SalesPoint {
  label: string;
  value: number;
}

/** An order of GET /api/v1/orders as the dashboard reads it; older services used camelCase names. */
export interface DashboardOrder {
  id?: string | number;
  order_number?: string;
  orderNumber?: string;
  customer_name?: string;
  customerName?: string;
  workType?: string;
  itemDescription?: string;
  total_amount_piastres?: number | null;
  totalAmountEgp?: string | number | null;
  status?: string;
  created_at?: string | null;
  createdAt?: string | null;
}

export interface OrderRow {
  key: string;
  number: string;
  customer: string;
  workType: string;
  total: string;
  statusText: string;
  hue: BadgeHue;
  date: string;
}

export interface StagePoint {
  stage: string;
  count: number;
  color: string;
}

export interface StockAlert {
  name: string;
  current: string;
  minimum: string;
  unit: string;
  percent: number;
  tag: string;
}

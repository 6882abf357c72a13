export { Dashboard, type DashboardProps } from './Dashboard';
export { StatCard, type StatCardProps } from './StatCard';
export type { DashboardSummary } from './types';

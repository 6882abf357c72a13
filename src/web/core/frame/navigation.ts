// The sidebar's navigation table and the rules that pick, for a signed-in user,
// which entries are listed and which role label the user box shows.
import type { RoleCode, SignedInUser } from '../auth';
import { ROLE_LABELS, roleName } from '../auth/roles';
import {
  AdminIcon,
  CustomersIcon,
  DashboardIcon,
  FinancesIcon,
  InventoryIcon,
  OrdersIcon,
  ProductionIcon,
  ReportsIcon,
  type IconComponent,
} from '../ui/icons';
// Which roles list each section. The reference backend's access tests read the
// same table, so a section and the service's answers to its calls stay in step.
import sectionRoles from './sectionRoles.json';

export type TabId = 'dashboard' | 'customers' | 'orders' | 'production' | 'inventory' | 'finances' | 'reports' | 'admin';

export interface NavEntry {
  id: TabId;
  label: string;
  sublabel: string;
  icon: IconComponent;
  roles: readonly RoleCode[];
}

const ROLES: Readonly<Record<TabId, readonly RoleCode[]>> = sectionRoles as Record<TabId, RoleCode[]>;

export const NAV_ENTRIES: readonly NavEntry[] = [
  {
    id: 'dashboard',
    label: 'الرئيسية',
    sublabel: 'لوحة التحكم والمؤشرات',
    icon: DashboardIcon,
    roles: ROLES.dashboard,
  },
  { id: 'customers', label: 'العملاء', sublabel: 'سجل وإدارة العملاء', icon: CustomersIcon, roles: ROLES.customers },
  { id: 'orders', label: 'الطلبات والمبيعات', sublabel: 'المبيعات وتتبع الطلبيات', icon: OrdersIcon, roles: ROLES.orders },
  { id: 'production', label: 'ورشة الإنتاج', sublabel: 'خطوات ومراحل التشغيل', icon: ProductionIcon, roles: ROLES.production },
  { id: 'inventory', label: 'المخزون والخامات', sublabel: 'المواد الخام والخامات', icon: InventoryIcon, roles: ROLES.inventory },
  { id: 'finances', label: 'الخزينة والسيولة', sublabel: 'المقبوضات والمتحصلات', icon: FinancesIcon, roles: ROLES.finances },
  { id: 'reports', label: 'التقارير والأرباح', sublabel: 'القوائم والأرباح الأسبوعية', icon: ReportsIcon, roles: ROLES.reports },
  { id: 'admin', label: 'الإعدادات والرقابة', sublabel: 'المستخدمين وسجل الأمان', icon: AdminIcon, roles: ROLES.admin },
];

/** The user's role codes; a stored record without a list has none. */
export function rolesOf(user: SignedInUser | null | undefined): string[] {
  const roles: unknown = user?.roles;
  return Array.isArray(roles) ? roles.filter((role): role is string => typeof role === 'string') : [];
}

function isAdministrator(roles: readonly string[]): boolean {
  return roles.includes('ADMIN') || roles.includes('admin');
}

/** Entries the sidebar lists for this user, in table order. */
export function listedEntries(user: SignedInUser | null | undefined): NavEntry[] {
  const roles = rolesOf(user);
  if (isAdministrator(roles)) return [...NAV_ENTRIES];
  return NAV_ENTRIES.filter((entry) => entry.roles.some((role) => roles.includes(role)));
}

/** Whether a tab switch to `id` is allowed for this user. */
export function isListedTab(user: SignedInUser | null | undefined, id: string): id is TabId {
  return listedEntries(user).some((entry) => entry.id === id);
}

/** Heading of the current screen: its entry's label, "لوحة التحكم" when it is not listed. */
export function screenTitle(user: SignedInUser | null | undefined, tab: TabId): string {
  return listedEntries(user).find((entry) => entry.id === tab)?.label ?? 'لوحة التحكم';
}

/** Label under the user's name: the administrator first, else the Arabic name of the user's first known role. */
export function roleLabel(user: SignedInUser | null | undefined): string {
  const roles = rolesOf(user);
  if (isAdministrator(roles)) return roleName('ADMIN');
  const known = roles.find((role) => Object.hasOwn(ROLE_LABELS, String(role).toUpperCase()));
  return known ? roleName(known) : 'مستخدم';
}

/** The name shown for a user: full_name, else username (empty when neither). */
export function displayName(user: SignedInUser | null | undefined): string {
  if (!user) return '';
  if (typeof user.full_name === 'string' && user.full_name) return user.full_name;
  return typeof user.username === 'string' ? user.username : '';
}

/** The user box's initial: the name's first character in upper case, "م" when there is none. */
export function userInitial(user: SignedInUser | null | undefined): string {
  const name = displayName(user);
  return name ? Array.from(name)[0]!.toUpperCase() : 'م';
}

// The one Arabic name of each role, wherever a role is shown: the user box,
// the users list and dialogs, the step editor and the board's waiting steps.
import type { SignedInUser } from './session';

export const ROLE_LABELS: Readonly<Record<string, string>> = {
  ADMIN: 'مدير النظام',
  MANAGER: 'مدير',
  CASHIER: 'كاشير',
  DESIGNER: 'مصمم',
  WORKER: 'عامل إنتاج',
  ACCOUNTANT: 'محاسب',
};

/** A role's Arabic name; a code outside the list shows as it is. */
export function roleName(code: string | null | undefined): string {
  const key = String(code ?? '').toUpperCase();
  return Object.hasOwn(ROLE_LABELS, key) ? (ROLE_LABELS[key] ?? key) : String(code ?? '');
}

/** The user's role codes in upper case; none without a record. */
export function userRoles(user: SignedInUser | null | undefined): string[] {
  return Array.isArray(user?.roles) ? user.roles.map((role) => String(role).toUpperCase()) : [];
}

/** Whether any of the user's roles is one of these. */
export function hasAnyRole(user: SignedInUser | null | undefined, roles: readonly string[]): boolean {
  const held = userRoles(user);
  return roles.some((role) => held.includes(role));
}

// Who leads the workshop: finishes any step, whatever role it names (as the service allows).
const WORKSHOP_LEADS = ['ADMIN', 'MANAGER'];

/**
 * Whether the user may finish a step that names this role. A user without a
 * stored record gets the benefit of the doubt; the service decides anyway.
 */
export function mayFinishStep(user: SignedInUser | null | undefined, requiredRole: string | null | undefined): boolean {
  if (!user) return true;
  if (hasAnyRole(user, WORKSHOP_LEADS)) return true;
  return !requiredRole || hasAnyRole(user, [String(requiredRole).toUpperCase()]);
}

// Who reads orders whole (customer, phone, amounts), as the service answers them;
// the workshop's roles read only what the board shows.
const WHOLE_ORDER_READERS = ['ADMIN', 'MANAGER', 'CASHIER', 'ACCOUNTANT'];

/** Whether the service answers this user's order reads whole (not without a stored record). */
export function readsWholeOrders(user: SignedInUser | null | undefined): boolean {
  return hasAnyRole(user, WHOLE_ORDER_READERS);
}

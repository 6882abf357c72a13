// Texts of the administration screen.
import type { WorkflowStepDraft } from './types';

// Role wording: the users list, the user dialogs and the step editor each name
// the roles in their own words.

const USERS_LIST_ROLE_LABELS: Record<string, string> = {
  ADMIN: 'مدير النظام (Admin)',
  MANAGER: 'مشرف ورشة (Manager)',
  CASHIER: 'كاشير واستقبال (Cashier)',
  DESIGNER: 'مصمم جرافيك (Designer)',
  WORKER: 'فني تصنيع (Worker)',
  ACCOUNTANT: 'محاسب مايل (Accountant)',
};

/** The user dialogs' choices, in the order they are offered. */
export const USER_DIALOG_ROLES: ReadonlyArray<readonly [string, string]> = [
  ['CASHIER', 'كاشير واستقبال (CASHIER)'],
  ['ADMIN', 'مدير النظام (ADMIN)'],
  ['MANAGER', 'مشرف ورشة الإنتاج (MANAGER)'],
  ['DESIGNER', 'مصمم جرافيك (DESIGNER)'],
  ['WORKER', 'فني تصنيع وتنفيذ (WORKER)'],
  ['ACCOUNTANT', 'محاسب (ACCOUNTANT)'],
];

/** The step editor's choices, in the order they are offered. */
export const STEP_EDITOR_ROLES: ReadonlyArray<readonly [string, string]> = [
  ['WORKER', 'فني تنفيذ (WORKER)'],
  ['DESIGNER', 'مصمم (DESIGNER)'],
  ['MANAGER', 'مشرف (MANAGER)'],
  ['CASHIER', 'كاشير (CASHIER)'],
];

export function usersListRoleLabel(roles: readonly string[] | null | undefined): string {
  const first = roles?.[0];
  if (!first) return 'موظف';
  return USERS_LIST_ROLE_LABELS[first] ?? first;
}

/**
 * The choices of a role select. A stored code the select does not offer is
 * added as its bare code, so opening and saving a record never changes it
 * behind the user's back.
 */
export function roleOptions(offered: ReadonlyArray<readonly [string, string]>, current: string): ReadonlyArray<readonly [string, string]> {
  if (!current || offered.some(([code]) => code === current)) return offered;
  return [...offered, [current, current]];
}

/** The steps the editor proposes for a workflow that has none yet. */
export const DEFAULT_STEPS: readonly WorkflowStepDraft[] = [
  { stepName: 'مرحلة التصميم والتأكيد', requiredRole: 'DESIGNER' },
  { stepName: 'مرحلة التنفيذ والتصنيع', requiredRole: 'WORKER' },
  { stepName: 'مرحلة الفحص والجودة', requiredRole: 'MANAGER' },
  { stepName: 'جاهز للتسليم', requiredRole: 'CASHIER' },
];

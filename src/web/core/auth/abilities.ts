// Which actions a role may take, as the service enforces them. Screens hide a
// button the user's roles cannot use instead of letting the service refuse it
// after the user filled in its dialog. The service still decides every call.
import type { SignedInUser } from './session';

export type Ability = 'deleteOrder' | 'cancelJob' | 'deliverOwing';

const ALLOWED: Record<Ability, readonly string[]> = {
  deleteOrder: ['ADMIN', 'MANAGER'],
  cancelJob: ['ADMIN', 'MANAGER'],
  // Handing over an order that still owes money (after confirming the amount).
  deliverOwing: ['ADMIN', 'MANAGER'],
};

/** Whether the signed-in user's roles allow the action; a user without a stored record gets the benefit of the doubt. */
export function can(user: SignedInUser | null | undefined, ability: Ability): boolean {
  if (!user) return true;
  const roles = Array.isArray(user.roles) ? user.roles.map((role) => String(role).toUpperCase()) : [];
  return ALLOWED[ability].some((role) => roles.includes(role));
}

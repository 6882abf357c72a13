// Which actions a role may take, as the service enforces them. Screens hide a
// button the user's roles cannot use instead of letting the service refuse it
// after the user filled in its dialog. The service still decides every call;
// its role tests read the same table, so the two cannot drift apart.
import abilities from './abilities.json';
import type { SignedInUser } from './session';

export type Ability = keyof typeof abilities;

/** The roles allowed each action. */
export const ABILITY_ROLES: Readonly<Record<Ability, readonly string[]>> = abilities;

/** Whether the signed-in user's roles allow the action; a user without a stored record gets the benefit of the doubt. */
export function can(user: SignedInUser | null | undefined, ability: Ability): boolean {
  if (!user) return true;
  const roles = Array.isArray(user.roles) ? user.roles.map((role) => String(role).toUpperCase()) : [];
  return ABILITY_ROLES[ability].some((role) => roles.includes(role));
}

// The stored session: the bearer token and the signed-in user's record, kept in
// the web view's key-value storage so that a restart stays signed in. The
// client never checks the token itself; the service alone decides what it allows.

export const AUTH_TOKEN_KEY = 'qimo_auth_token';
export const AUTH_USER_KEY = 'qimo_auth_user';

/** Upper-case role codes; the frame also accepts "admin" for "ADMIN". */
export type RoleCode = 'ADMIN' | 'MANAGER' | 'CASHIER' | 'DESIGNER' | 'WORKER' | 'ACCOUNTANT' | 'WORKSHOP_MANAGER' | (string & {});

/** The login answer's `data.user`, stored whole; these are the fields the client reads. */
export interface SignedInUser {
  username: string;
  full_name?: string | null;
  roles: RoleCode[];
  [field: string]: unknown;
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The stored token, or null when signed out. */
export function readStoredToken(): string | null {
  try {
    return storage()?.getItem(AUTH_TOKEN_KEY) ?? null;
  } catch {
    return null;
  }
}

/** The stored user record, or null when there is none or it does not parse. */
export function readStoredUser(): SignedInUser | null {
  try {
    const text = storage()?.getItem(AUTH_USER_KEY);
    if (!text) return null;
    const parsed: unknown = JSON.parse(text);
    return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as SignedInUser) : null;
  } catch {
    return null;
  }
}

/** Keeps the session for later runs. A refused write (storage full) raises. */
export function storeSession(token: string, user: SignedInUser): void {
  const store = storage();
  if (!store) throw new Error('Key-value storage is not available');
  store.setItem(AUTH_TOKEN_KEY, token);
  store.setItem(AUTH_USER_KEY, JSON.stringify(user));
}

/** Logout: removes the two session keys only; the cache, outbox and cursor stay. */
export function clearSession(): void {
  const store = storage();
  store?.removeItem(AUTH_TOKEN_KEY);
  store?.removeItem(AUTH_USER_KEY);
}

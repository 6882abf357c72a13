export { AUTH_TOKEN_KEY, AUTH_USER_KEY, readStoredToken, readStoredUser, storeSession, clearSession } from './session';
export type { RoleCode, SignedInUser } from './session';
export { signIn, signOut, loginFailureMessage, LoginError, LOGIN_MESSAGES, LOGIN_PATH, LOGOUT_PATH } from './login';
export type { LoginSuccess } from './login';
export { LoginScreen } from './LoginScreen';
export type { LoginScreenProps } from './LoginScreen';
export { ABILITY_ROLES, can, type Ability } from './abilities';
export { ROLE_LABELS, roleName, userRoles, hasAnyRole, mayFinishStep, readsWholeOrders } from './roles';

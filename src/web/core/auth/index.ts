export {
  AUTH_TOKEN_KEY,
  AUTH_USER_KEY,
  readStoredToken,
  readStoredUser,
  storeSession,
  clearSession,
} from './session';
export type { RoleCode, SignedInUser } from './session';

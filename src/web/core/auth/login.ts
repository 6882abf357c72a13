import { directRequest, type DirectResult } from '../api/directRequest';
import { clearSession, readStoredToken, storeSession, type SignedInUser } from './session';

// Signing in: one direct request to the login endpoint (no token, no cache),
// then the session is stored. Every failure becomes one Arabic text.

export const LOGIN_PATH = '/api/v1/auth/login';
export const LOGOUT_PATH = '/api/v1/auth/logout';

export const LOGIN_MESSAGES = {
  unauthorized: 'اسم المستخدم أو كلمة المرور غير صحيحة.',
  forbidden: 'ليس لديك صلاحية لتنفيذ هذا الإجراء.',
  serverError: 'حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.',
  notJson: 'حدث خطأ في استجابة الخادم، يرجى إعادة المحاولة.',
  unreachable: 'تعذر الاتصال بالخادم، تحقق من التشغيل.',
  refused: 'فشلت عملية تسجيل الدخول',
  emptyMessage: 'تعذر الاتصال بالخادم، حاول مرة أخرى.',
} as const;

export interface LoginSuccess {
  token: string;
  user: SignedInUser;
}

interface LoginData {
  token?: unknown;
  user?: unknown;
}

/** A failed sign-in; `message` is what the login screen shows. */
export class LoginError extends Error {
  override readonly name = 'LoginError';
  constructor(
    message: string,
    /** The answer's HTTP status, or 0 when there was no answer. */
    readonly status: number,
    override readonly cause?: unknown,
  ) {
    super(message);
  }
}

/** The text shown for a login answer that did not sign the user in. */
export function loginFailureMessage(
  status: number,
  kind: 'refused' | 'not-json' | 'unreachable' | 'other',
  ownMessage?: string | null,
): string {
  if (status === 401) return LOGIN_MESSAGES.unauthorized;
  if (status === 403) return LOGIN_MESSAGES.forbidden;
  if (status >= 500) return LOGIN_MESSAGES.serverError;
  if (kind === 'not-json') return LOGIN_MESSAGES.notJson;
  if (kind === 'unreachable') return LOGIN_MESSAGES.unreachable;
  if (kind === 'refused') return ownMessage || LOGIN_MESSAGES.refused;
  return ownMessage || LOGIN_MESSAGES.emptyMessage;
}

function failureOf(result: Exclude<DirectResult<LoginData>, { kind: 'ok' }>): LoginError {
  switch (result.kind) {
    case 'unreachable':
      return new LoginError(loginFailureMessage(0, 'unreachable'), 0, result.error);
    case 'not-json':
      return new LoginError(loginFailureMessage(result.status, 'not-json'), result.status);
    case 'refused':
      return new LoginError(loginFailureMessage(result.status, 'refused', result.message), result.status);
  }
}

function isUser(value: unknown): value is SignedInUser {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** Signs in and stores the session; raises LoginError with the text to show. */
export async function signIn(username: string, password: string): Promise<LoginSuccess> {
  const result = await directRequest<LoginData>(LOGIN_PATH, { method: 'POST', body: { username, password } });
  if (result.kind !== 'ok') throw failureOf(result);
  const { token, user } = result.data ?? {};
  // An answer marked success that lacks the token or the user cannot sign anyone in.
  if (typeof token !== 'string' || token === '' || !isUser(user)) {
    throw new LoginError(LOGIN_MESSAGES.refused, result.status);
  }
  try {
    storeSession(token, user);
  } catch (error) {
    const own = error instanceof Error ? error.message : '';
    throw new LoginError(loginFailureMessage(result.status, 'other', own), result.status, error);
  }
  return { token, user };
}

/**
 * Signs out here at once; the service is then asked to end the token too, in
 * the background: its answer, or its silence, changes nothing on this device.
 */
export function signOut(): void {
  const token = readStoredToken();
  clearSession();
  if (token) void directRequest(LOGOUT_PATH, { token, method: 'POST', body: {} });
}

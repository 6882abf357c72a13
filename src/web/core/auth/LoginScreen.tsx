/**
 * LoginScreen: shown instead of the whole frame while no token is held.
 *
 * Props:
 * - `onLoginSuccess(user, token)`: called once the service accepted the
 *   credentials and the session ("qimo_auth_token", "qimo_auth_user") has been
 *   stored; the root App puts both into its state and shows the frame.
 *
 * The two fields start with the build settings VITE_QIMO_LOGIN_USERNAME
 * (default "admin") and VITE_QIMO_LOGIN_PASSWORD (default empty). What the user
 * typed stays in the form after a failure.
 */
import { useState, type FormEvent } from 'react';
import { LoginError, signIn } from './login';
import type { SignedInUser } from './session';

export interface LoginScreenProps {
  onLoginSuccess: (user: SignedInUser, token: string) => void;
  /** Why the screen is shown, when the service ended the session; shown until the next attempt. */
  notice?: string | null;
}

const PREFILLED_USERNAME = import.meta.env.VITE_QIMO_LOGIN_USERNAME ?? 'admin';
const PREFILLED_PASSWORD = import.meta.env.VITE_QIMO_LOGIN_PASSWORD ?? '';
const VERSION = import.meta.env.VITE_QIMO_VERSION || '1.0.1';

export function LoginScreen({ onLoginSuccess, notice = null }: LoginScreenProps) {
  const [username, setUsername] = useState(PREFILLED_USERNAME);
  const [password, setPassword] = useState(PREFILLED_PASSWORD);
  const [error, setError] = useState<string | null>(notice);
  const [busy, setBusy] = useState(false);

  async function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    setError(null);
    setBusy(true);
    try {
      const { user, token } = await signIn(username, password);
      onLoginSuccess(user, token);
    } catch (failure) {
      console.error('[QIMO Auth Error]:', failure);
      setError(failure instanceof LoginError ? failure.message : (failure as Error)?.message || 'تعذر الاتصال بالخادم، حاول مرة أخرى.');
    } finally {
      setBusy(false);
    }
  }

  return (
    <main className="min-h-screen flex items-center justify-center p-4" style={{ background: '#0f172a' }} dir="rtl">
      <div className="w-full max-w-md bg-white rounded-2xl shadow-2xl p-8">
        <div className="flex flex-col items-center text-center mb-6">
          <div className="w-16 h-16 rounded-2xl bg-gradient-to-br from-blue-500 to-indigo-600 shadow-lg shadow-blue-500/30 flex items-center justify-center text-white text-3xl font-black">
            Q
          </div>
          <h1 className="mt-4 text-2xl font-black text-slate-900">QIMO ERP</h1>
          <p className="mt-1 text-sm text-slate-500">نظام إدارة المطبعة والورشة</p>
        </div>

        {error !== null && (
          <div
            role="alert"
            className="mb-4 flex items-start gap-2 rounded-xl border border-rose-200 bg-rose-50 px-4 py-3 text-sm text-rose-700"
          >
            <span aria-hidden="true">⚠️</span>
            <span>{error}</span>
          </div>
        )}

        <form onSubmit={handleSubmit} className="space-y-4">
          <div>
            <label htmlFor="login-username" className="form-label">
              اسم المستخدم
            </label>
            <input
              id="login-username"
              name="username"
              type="text"
              className="form-input"
              placeholder="أدخل اسم المستخدم"
              autoComplete="username"
              required
              value={username}
              onChange={(e) => setUsername(e.target.value)}
            />
          </div>
          <div>
            <label htmlFor="login-password" className="form-label">
              كلمة المرور
            </label>
            <input
              id="login-password"
              name="password"
              type="password"
              className="form-input"
              placeholder="أدخل كلمة المرور"
              autoComplete="current-password"
              required
              value={password}
              onChange={(e) => setPassword(e.target.value)}
            />
          </div>
          <button type="submit" className="btn-primary w-full justify-center" disabled={busy}>
            {busy ? 'جاري التحقق...' : 'تسجيل الدخول'}
          </button>
        </form>

        <div className="mt-6 border-t border-slate-100 pt-4 text-center text-xs text-slate-600">
          QIMO Production Control System v{VERSION}
        </div>
      </div>
    </main>
  );
}

import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LoginScreen } from './LoginScreen';
import { AUTH_TOKEN_KEY, AUTH_USER_KEY, clearSession, readStoredUser } from './session';

type Answer = () => Response | Promise<Response>;
const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status });
const html = (status: number) => new Response('<html>bad gateway</html>', { status });

function stubLogin(answer: Answer) {
  const fetchStub = vi.fn(async (_url: string, _init: RequestInit) => answer());
  vi.stubGlobal('fetch', fetchStub);
  return fetchStub;
}

async function submit(password = 'secret') {
  const onLoginSuccess = vi.fn();
  render(<LoginScreen onLoginSuccess={onLoginSuccess} />);
  const user = userEvent.setup();
  await user.type(screen.getByPlaceholderText('أدخل كلمة المرور'), password);
  await user.click(screen.getByRole('button', { name: 'تسجيل الدخول' }));
  return onLoginSuccess;
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('LoginScreen', () => {
  it('signs in, stores the session and hands user and token over', async () => {
    const user = { id: 1, username: 'admin', full_name: 'مدير النظام', roles: ['ADMIN'], extra: 'kept' };
    const fetchStub = stubLogin(() => json(200, { success: true, data: { token: 'tok-1', user } }));
    const onLoginSuccess = await submit('pw');
    // The answer is read after the click has returned: wait for the hand-over, not for a time.
    await waitFor(() => expect(onLoginSuccess).toHaveBeenCalled());

    const [url, init] = fetchStub.mock.calls[0]!;
    expect(url).toMatch(/\/api\/v1\/auth\/login$/);
    expect(init.method).toBe('POST');
    expect(init.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(JSON.parse(String(init.body))).toEqual({ username: 'admin', password: 'pw' });

    expect(onLoginSuccess).toHaveBeenCalledWith(user, 'tok-1');
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBe('tok-1');
    expect(readStoredUser()).toEqual(user);
  });

  it.each([
    ['401', () => json(401, { success: false, error: { message: 'x' } }), 'اسم المستخدم أو كلمة المرور غير صحيحة.'],
    ['403', () => json(403, { success: false, error: { message: 'x' } }), 'ليس لديك صلاحية لتنفيذ هذا الإجراء.'],
    ['502 with an HTML body', () => html(502), 'حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.'],
    ['404 with an HTML body', () => html(404), 'حدث خطأ في استجابة الخادم، يرجى إعادة المحاولة.'],
    ['no answer', () => Promise.reject(new TypeError('Failed to fetch')), 'تعذر الاتصال بالخادم، تحقق من التشغيل.'],
    ['200 marked failed without a message', () => json(200, { success: false }), 'فشلت عملية تسجيل الدخول'],
    ['400 with a message', () => json(400, { success: false, error: { message: 'اسم المستخدم مطلوب' } }), 'اسم المستخدم مطلوب'],
    ['200 marked success without a token', () => json(200, { success: true, data: {} }), 'فشلت عملية تسجيل الدخول'],
  ] as const)('shows the right text for %s, keeps the form and stores nothing', async (_case, answer, message) => {
    stubLogin(answer);
    const onLoginSuccess = await submit('typed');
    expect((await screen.findByRole('alert')).textContent).toContain(message);
    expect(onLoginSuccess).not.toHaveBeenCalled();
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
    expect(screen.getByPlaceholderText<HTMLInputElement>('أدخل كلمة المرور').value).toBe('typed');
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'تسجيل الدخول' }).disabled).toBe(false);
    expect(console.error).toHaveBeenCalledWith('[QIMO Auth Error]:', expect.anything());
  });

  it('shows the busy button while the answer is pending', async () => {
    let release: (r: Response) => void = () => {};
    stubLogin(() => new Promise<Response>((resolve) => (release = resolve)));
    await submit();
    const busy = await screen.findByRole<HTMLButtonElement>('button', { name: 'جاري التحقق...' });
    expect(busy.disabled).toBe(true);
    release(json(401, { success: false }));
    expect(await screen.findByRole('button', { name: 'تسجيل الدخول' })).toBeDefined();
  });
});

describe('session', () => {
  it('logout removes the two session keys only; an unparsable user reads as none', () => {
    localStorage.setItem(AUTH_TOKEN_KEY, 't');
    localStorage.setItem(AUTH_USER_KEY, '{broken');
    localStorage.setItem('qimo_client_sync_cursor', 'c');
    expect(readStoredUser()).toBeNull();
    clearSession();
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
    expect(localStorage.getItem(AUTH_USER_KEY)).toBeNull();
    expect(localStorage.getItem('qimo_client_sync_cursor')).toBe('c');
  });
});

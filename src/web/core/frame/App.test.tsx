import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient, directRequest } from '../api';
import { AUTH_TOKEN_KEY, AUTH_USER_KEY, LOGOUT_PATH } from '../auth';
import { App } from './App';
import { AppLayout } from './AppLayout';
import { ErrorBoundary } from './ErrorBoundary';

vi.mock('../dashboard/charts', () => ({ SalesTrendChart: () => null, ProductionStagesChart: () => null }));

function signIn(user: unknown) {
  localStorage.setItem(AUTH_TOKEN_KEY, 'token-1');
  localStorage.setItem(AUTH_USER_KEY, typeof user === 'string' ? user : JSON.stringify(user));
}

const heading = () => screen.getByRole('banner').querySelector('h1')?.textContent;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(apiClient, 'get').mockRejectedValue(new Error('offline'));
  // No request leaves the test (sign-out tells the service in the background).
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => new Response('{"success":true,"data":{}}', { status: 200 })),
  );
});
afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.unstubAllGlobals();
});

describe('App', () => {
  it('shows the login screen without a stored token', () => {
    render(<App />);
    expect(screen.getByRole('button', { name: 'تسجيل الدخول' })).toBeTruthy();
  });

  it('switches only to tabs the sidebar lists, and logout returns to the dashboard', async () => {
    signIn({ username: 'worker1', full_name: 'Karim', roles: ['WORKER'] });
    render(<App />);
    await screen.findByTestId('greeting');
    const sidebar = screen.getByRole('navigation', { name: 'القائمة الرئيسية' });
    expect(Array.from(sidebar.querySelectorAll('button')).map((b) => b.dataset.tab)).toEqual(['dashboard', 'production']);
    expect(screen.getByText('Karim')).toBeTruthy();

    // The dashboard offers no shortcut into sections the worker cannot open.
    expect(screen.queryByRole('button', { name: /طلب جديد/ })).toBeNull();
    expect(screen.queryByRole('button', { name: /إضافة خامة/ })).toBeNull();
    expect(screen.queryByRole('button', { name: /تسجيل مصروف/ })).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: /ورشة الإنتاج/ }));
    expect(heading()).toBe('ورشة الإنتاج');

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'تسجيل الخروج' })));
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
    expect(screen.getByRole('button', { name: 'تسجيل الدخول' })).toBeTruthy();
  });

  it('sign-out is local at once and tells the service in the background, even one that does not answer yet', async () => {
    let answer: (response: Response) => void = () => {};
    const fetchMock = vi.fn((_url: string, _init?: RequestInit) => new Promise<Response>((resolve) => (answer = resolve)));
    vi.stubGlobal('fetch', fetchMock);
    signIn({ username: 'worker1', full_name: 'Karim', roles: ['WORKER'] });
    render(<App />);
    await screen.findByTestId('greeting');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'تسجيل الخروج' })));
    expect(screen.getByRole('button', { name: 'تسجيل الدخول' })).toBeTruthy();
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
    const logout = fetchMock.mock.calls.find(([url]) => url.endsWith(LOGOUT_PATH));
    expect(logout?.[1]?.method).toBe('POST');
    expect(logout?.[1]?.headers).toMatchObject({ Authorization: 'Bearer token-1', 'Content-Type': 'application/json' });
    // The late answer changes nothing.
    await act(async () => answer(new Response('{"success":true,"data":{"loggedOut":true}}', { status: 200 })));
    expect(screen.getByRole('button', { name: 'تسجيل الدخول' })).toBeTruthy();
    vi.unstubAllGlobals();
  });

  it('a token the service refuses ends the session with the reason on the login screen; a stale answer does not', async () => {
    signIn({ username: 'cashier1', roles: ['CASHIER'] });
    render(<App />);
    await screen.findByTestId('greeting');
    vi.stubGlobal(
      'fetch',
      vi.fn(async () => new Response('{"success":false,"error":{"message":"x"}}', { status: 401 })),
    );
    try {
      // An answer for a token other than the stored one is from before a new sign-in.
      await act(async () => void (await directRequest('/api/v1/orders', { token: 'older-token' })));
      expect(screen.queryByRole('button', { name: 'تسجيل الدخول' })).toBeNull();

      await act(async () => void (await directRequest('/api/v1/orders', { token: 'token-1' })));
      expect(screen.getByRole('button', { name: 'تسجيل الدخول' })).toBeTruthy();
      expect(screen.getByRole('alert').textContent).toContain('انتهت الجلسة، يرجى تسجيل الدخول مرة أخرى');
      expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
      expect(localStorage.getItem(AUTH_USER_KEY)).toBeNull();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('a stored user record that is not JSON lists nothing and shows the dashboard', async () => {
    signIn('{not json');
    render(<App />);
    await screen.findByTestId('greeting');
    expect(screen.getByRole('navigation', { name: 'القائمة الرئيسية' }).querySelectorAll('button')).toHaveLength(0);
    expect(screen.queryByTestId('user-box')).toBeNull();
    expect(heading()).toBe('لوحة التحكم');
  });
});

describe('AppLayout', () => {
  it('shows the latest sync status in the header and unsubscribes when removed', () => {
    let listener: ((state: { status: 'ONLINE' | 'OFFLINE' | 'SYNCING' | 'SYNC_ERROR'; pendingCount: number }) => void) | undefined;
    const unsubscribe = vi.fn();
    const subscribe = vi.fn((next: NonNullable<typeof listener>) => {
      listener = next;
      return unsubscribe;
    });
    const { unmount } = render(
      <AppLayout currentTab="dashboard" onSelectTab={() => {}} user={null} onLogout={() => {}} subscribeToSync={subscribe} />,
    );
    const banner = screen.getByRole('banner');
    expect(banner.textContent).toContain('متصل بالخادم');
    act(() => listener?.({ status: 'SYNC_ERROR', pendingCount: 4 }));
    expect(banner.textContent).toContain('خطأ بالمزامنة');
    // While the outbox holds anything the header offers the pending operations with their count.
    expect(screen.getByTestId('pending-button').textContent).toBe('العمليات المعلقة4');
    act(() => listener?.({ status: 'ONLINE', pendingCount: 0 }));
    expect(screen.queryByTestId('pending-button')).toBeNull();
    unmount();
    expect(unsubscribe).toHaveBeenCalledTimes(1);
  });
});

describe('ErrorBoundary', () => {
  it('replaces a failing interface with the error page', () => {
    function Broken(): never {
      throw new TypeError('boom');
    }
    render(
      <ErrorBoundary>
        <Broken />
      </ErrorBoundary>,
    );
    expect(screen.getByText('حدث خطأ غير متوقع بالواجهة')).toBeTruthy();
    expect(screen.getByText('TypeError: boom')).toBeTruthy();
    expect(screen.getByRole('button', { name: '🔄 إعادة تحميل الصفحة وتنشيط النظام' })).toBeTruthy();
  });
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiClient } from '../api';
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
});
afterEach(() => {
  cleanup();
  localStorage.clear();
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

    fireEvent.click(screen.getByRole('button', { name: /طلب جديد/ }));
    expect(heading()).toBe('الرئيسية');

    fireEvent.click(screen.getByRole('button', { name: /ورشة الإنتاج/ }));
    expect(heading()).toBe('ورشة الإنتاج');

    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'تسجيل الخروج' })));
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
    expect(screen.getByRole('button', { name: 'تسجيل الدخول' })).toBeTruthy();
  });

  it('sign-out is local at once and tells the service in the background, even one that never answers', async () => {
    const fetchMock = vi.fn((_url: string, _init?: RequestInit) => new Promise<Response>(() => {}));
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
    vi.unstubAllGlobals();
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
    expect(banner.textContent).not.toContain('4');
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

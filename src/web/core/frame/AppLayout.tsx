import { useEffect, useState, type ReactNode } from 'react';
import type { SignedInUser } from '../auth';
import { APP_VERSION } from '../shell/settings';
import { syncEngine, type ConnectivityState } from '../sync';
import { LogoutIcon } from '../ui/icons';
import { Modal } from '../ui/Modal';
import { StatusBadge } from '../ui/StatusBadge';
import { displayName, listedEntries, roleLabel, screenTitle, userInitial, type TabId } from './navigation';
import logoUrl from './qimo-logo.png';

type SyncSubscription = (listener: (state: ConnectivityState) => void) => () => void;

export interface AppLayoutProps {
  currentTab: TabId;
  onSelectTab: (id: TabId) => void;
  user: SignedInUser | null;
  onLogout: () => void;
  children?: ReactNode;
  /** Where the header's sync status comes from; the client's one sync engine by default. */
  subscribeToSync?: SyncSubscription;
  /** The pending operations panel, opened from the header's button while the outbox holds anything. */
  renderPendingPanel?: (onClose: () => void) => ReactNode;
}

export const PENDING_BUTTON = 'العمليات المعلقة';

export const LOGOUT_TEXT = {
  title: 'تسجيل الخروج',
  question: (count: number) =>
    `على هذا الجهاز ${count} ${count === 1 ? 'عملية معلقة لم تصل' : 'عمليات معلقة لم تصل'} إلى الخادم بعد. تبقى محفوظة وتُرسل عند الدخول التالي، لكنها لن تُرسل وأنت خارج النظام. هل تريد تسجيل الخروج الآن؟`,
  stay: 'البقاء',
  confirm: 'تسجيل الخروج',
} as const;

const subscribeToEngine: SyncSubscription = (listener) => syncEngine.subscribe(listener);

/** Sidebar on the right, header on top, the current screen below it. */
export function AppLayout({
  currentTab,
  onSelectTab,
  user,
  onLogout,
  children,
  subscribeToSync = subscribeToEngine,
  renderPendingPanel,
}: AppLayoutProps) {
  const [connectivity, setConnectivity] = useState<ConnectivityState>({ status: 'ONLINE', pendingCount: 0 });
  const [pendingOpen, setPendingOpen] = useState(false);
  const [confirmingLogout, setConfirmingLogout] = useState(false);

  useEffect(() => subscribeToSync(setConnectivity), [subscribeToSync]);

  const entries = listedEntries(user);
  const title = screenTitle(user, currentTab);

  return (
    // The user box sits under the menu on screen but last in the page's order:
    // the first Tab after the menu reaches the screen, never "تسجيل الخروج".
    <div className="grid h-screen grid-cols-[15rem_minmax(0,1fr)] min-[1440px]:grid-cols-[18rem_minmax(0,1fr)] grid-rows-[minmax(0,1fr)_auto] overflow-hidden bg-[#f8fafc]">
      <aside className="col-start-1 row-start-1 flex min-h-0 flex-col border-l border-slate-800 bg-[#0f172a] text-slate-100">
        <div className="flex items-center justify-center border-b border-slate-800 px-6 py-6">
          <img src={logoUrl} alt="مطبعة كيمو" className="h-11 w-auto" />
        </div>
        <p className="px-6 pt-6 pb-3 text-xs font-bold tracking-wide text-slate-500">القائمة الرئيسية</p>
        <nav className="flex-1 space-y-1 overflow-y-auto px-3 pb-4" aria-label="القائمة الرئيسية">
          {entries.map((entry) => {
            const active = entry.id === currentTab;
            const Icon = entry.icon;
            return (
              <button
                key={entry.id}
                type="button"
                onClick={() => onSelectTab(entry.id)}
                aria-current={active ? 'page' : undefined}
                data-tab={entry.id}
                className={`flex w-full cursor-pointer items-center gap-3 rounded-xl px-4 py-3 text-right transition-colors ${
                  active ? 'bg-blue-600 text-white shadow-lg shadow-blue-600/30' : 'text-slate-400 hover:bg-[#1e293b] hover:text-white'
                }`}
              >
                <Icon className="shrink-0" />
                <span className="flex min-w-0 flex-col">
                  <span className="text-sm font-bold">{entry.label}</span>
                  <span className={`truncate text-xs ${active ? 'text-blue-100' : 'text-slate-500'}`}>{entry.sublabel}</span>
                </span>
              </button>
            );
          })}
        </nav>
      </aside>

      <div className="col-start-2 row-span-2 row-start-1 flex min-h-0 min-w-0 flex-col">
        <header className="sticky top-0 z-10 flex h-16 shrink-0 items-center justify-between border-b border-slate-200 bg-white px-8">
          <div className="min-w-0">
            <nav className="flex items-center gap-1.5 text-xs font-semibold text-slate-500" aria-label="مسار الصفحة">
              <span>الرئيسية</span>
              <span aria-hidden="true">/</span>
              <span className="text-blue-600">{title}</span>
            </nav>
            <h1 className="truncate text-lg leading-tight font-black text-slate-900">{title}</h1>
          </div>
          <div className="flex items-center gap-3">
            <span className="rounded-md bg-slate-100 px-2 py-1 font-mono text-xs text-slate-600" dir="ltr">
              v{APP_VERSION}
            </span>
            {connectivity.pendingCount > 0 && (
              <button
                type="button"
                onClick={() => setPendingOpen(true)}
                className="flex cursor-pointer items-center gap-2 rounded-full border border-amber-300 bg-amber-50 px-3 py-1 text-xs font-bold text-amber-900 hover:bg-amber-100"
                data-testid="pending-button"
              >
                <span>{PENDING_BUTTON}</span>
                <span className="rounded-full bg-amber-500 px-2 py-0.5 text-white" data-testid="pending-count">
                  {connectivity.pendingCount}
                </span>
              </button>
            )}
            <StatusBadge status={connectivity.status} />
          </div>
        </header>
        {pendingOpen && renderPendingPanel?.(() => setPendingOpen(false))}
        <main className="flex-1 overflow-y-auto bg-[#f8fafc] p-5 min-[1440px]:p-8">
          <div className="mx-auto max-w-7xl space-y-6">{children}</div>
        </main>
      </div>

      <div className="col-start-1 row-start-2 border-l border-slate-800 bg-[#0f172a]">
        {user && (
          <div className="m-3 flex items-center gap-3 rounded-xl border border-slate-800 bg-[#1e293b] p-3" data-testid="user-box">
            <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-gradient-to-br from-blue-500 to-indigo-600 text-lg font-black text-white">
              {userInitial(user)}
            </span>
            <span className="flex min-w-0 flex-1 flex-col">
              <span className="truncate text-sm font-bold text-white">{displayName(user)}</span>
              <span className="truncate text-xs font-semibold text-blue-400">{roleLabel(user)}</span>
            </span>
            <button
              type="button"
              onClick={() => (connectivity.pendingCount > 0 ? setConfirmingLogout(true) : onLogout())}
              title="تسجيل الخروج"
              aria-label="تسجيل الخروج"
              className="cursor-pointer rounded-lg p-2 text-slate-400 transition-colors hover:bg-rose-500/10 hover:text-rose-400"
            >
              <LogoutIcon />
            </button>
          </div>
        )}
      </div>

      <Modal open={confirmingLogout} title={LOGOUT_TEXT.title} onClose={() => setConfirmingLogout(false)} size="md">
        <p className="mb-4 text-sm font-semibold text-slate-700">{LOGOUT_TEXT.question(connectivity.pendingCount)}</p>
        <div className="flex justify-end gap-3">
          <button type="button" className="btn-secondary" onClick={() => setConfirmingLogout(false)}>
            {LOGOUT_TEXT.stay}
          </button>
          <button
            type="button"
            className="btn-danger"
            onClick={() => {
              setConfirmingLogout(false);
              onLogout();
            }}
          >
            {LOGOUT_TEXT.confirm}
          </button>
        </div>
      </Modal>
    </div>
  );
}

import { Fragment, useCallback, useEffect, useRef, useState } from 'react';
import { LoginScreen, readStoredToken, readStoredUser, signOut, type SignedInUser } from '../auth';
import { FAILURE_TEXT, onServiceSignal } from '../api';
import { runSilentUpdateCheck } from '../shell';
import { syncEngine } from '../sync';
import { AppLayout } from './AppLayout';
import { lazyChunk } from './lazyChunk';
import { isListedTab, type TabId } from './navigation';
import { renderScreen } from './screens';

// The panel and the order entry form it opens load with the orders screen's code, when first opened.
const PendingOperationsPanel = lazyChunk(async () => (await import('../../sales/orders/PendingOperationsPanel')).PendingOperationsPanel, {
  compact: true,
});

/** Alt+N (the key itself, whatever the keyboard's language): a new order from anywhere. */
function isNewOrderShortcut(event: KeyboardEvent): boolean {
  return event.altKey && !event.ctrlKey && !event.metaKey && (event.code === 'KeyN' || event.key.toLowerCase() === 'n');
}

/** Root component: the sign-in state and the current tab. */
export function App() {
  const [token, setToken] = useState<string | null>(readStoredToken);
  const [user, setUser] = useState<SignedInUser | null>(null);
  const [currentTab, setCurrentTab] = useState<TabId>('dashboard');
  const [loginNotice, setLoginNotice] = useState<string | null>(null);
  // Counted up for each new order asked for; the orders screen opens its form on a change.
  const [newOrderRequest, setNewOrderRequest] = useState(0);
  const started = useRef(false);

  // The service refused the token (password changed, user deactivated, session
  // expired): the session is already cleared; show the login screen and say why.
  useEffect(
    () =>
      onServiceSignal((signal) => {
        if (signal !== 'session-refused') return;
        setToken(null);
        setUser(null);
        setCurrentTab('dashboard');
        setLoginNotice(FAILURE_TEXT.sessionEnded);
      }),
    [],
  );

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void runSilentUpdateCheck();
    setUser(readStoredUser());
  }, []);

  // Only an entry that the sidebar lists for this user can become the current tab.
  const selectTab = useCallback(
    (id: string) => {
      if (!isListedTab(user, id)) return;
      setNewOrderRequest(0);
      setCurrentTab(id);
    },
    [user],
  );

  const newOrder = useCallback(() => {
    if (!isListedTab(user, 'orders')) return;
    setCurrentTab('orders');
    setNewOrderRequest((count) => count + 1);
  }, [user]);

  useEffect(() => {
    if (!token) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (!isNewOrderShortcut(event)) return;
      event.preventDefault();
      newOrder();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [token, newOrder]);

  const handleLoginSuccess = useCallback((signedIn: SignedInUser, newToken: string) => {
    setUser(signedIn);
    setToken(newToken);
    setLoginNotice(null);
    // What waited in the outbox goes out with the new session right away.
    void syncEngine.triggerSync();
  }, []);

  const handleLogout = useCallback(() => {
    signOut();
    setToken(null);
    setUser(null);
    setCurrentTab('dashboard');
  }, []);

  if (!token) return <LoginScreen onLoginSuccess={handleLoginSuccess} notice={loginNotice} />;

  return (
    <AppLayout
      currentTab={currentTab}
      onSelectTab={selectTab}
      user={user}
      onLogout={handleLogout}
      renderPendingPanel={(onClose) => <PendingOperationsPanel token={token} onClose={onClose} />}
    >
      <Fragment key={currentTab}>
        {renderScreen(currentTab, { token, user, onNavigate: selectTab, onNewOrder: newOrder, newOrderRequest })}
      </Fragment>
    </AppLayout>
  );
}

import { Fragment, useCallback, useEffect, useRef, useState } from 'react';
import { LoginScreen, readStoredToken, readStoredUser, signOut, type SignedInUser } from '../auth';
import { runSilentUpdateCheck } from '../shell';
import { AppLayout } from './AppLayout';
import { isListedTab, type TabId } from './navigation';
import { renderScreen } from './screens';

/** Root component: the sign-in state and the current tab. */
export function App() {
  const [token, setToken] = useState<string | null>(readStoredToken);
  const [user, setUser] = useState<SignedInUser | null>(null);
  const [currentTab, setCurrentTab] = useState<TabId>('dashboard');
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void runSilentUpdateCheck();
    setUser(readStoredUser());
  }, []);

  // Only an entry that the sidebar lists for this user can become the current tab.
  const selectTab = useCallback(
    (id: string) => {
      if (isListedTab(user, id)) setCurrentTab(id);
    },
    [user],
  );

  const handleLoginSuccess = useCallback((signedIn: SignedInUser, newToken: string) => {
    setUser(signedIn);
    setToken(newToken);
  }, []);

  const handleLogout = useCallback(() => {
    signOut();
    setToken(null);
    setUser(null);
    setCurrentTab('dashboard');
  }, []);

  if (!token) return <LoginScreen onLoginSuccess={handleLoginSuccess} />;

  return (
    <AppLayout currentTab={currentTab} onSelectTab={selectTab} user={user} onLogout={handleLogout}>
      <Fragment key={currentTab}>{renderScreen(currentTab, { token, user, onNavigate: selectTab })}</Fragment>
    </AppLayout>
  );
}

import { useCallback, useEffect, useState } from 'react';
import { isFailedRead, loadUsers, loadWorkflows, type DirectResult } from './adminApi';
import { SCREEN_TEXT } from './labels';
import type { User, Workflow } from './types';

/** A write's outcome: null on success, else the error notice's text. */
function writeError(result: DirectResult, fallback: string): string | null {
  if (result.kind === 'ok') return null;
  if (result.kind === 'refused') return result.message ?? fallback;
  return SCREEN_TEXT.connectionError;
}

/**
 * What the administration tabs share: the loaded users and workflows, the load's failure,
 * and the two notices. The error notice serves the open dialog too, which shows it beside
 * its buttons.
 */
export function useAdmin(token: string) {
  const [users, setUsers] = useState<User[]>([]);
  const [workflows, setWorkflows] = useState<Workflow[]>([]);
  const [loading, setLoading] = useState(true);
  const [errorNotice, setErrorNotice] = useState('');
  const [successNotice, setSuccessNotice] = useState('');
  const [loadFailure, setLoadFailure] = useState<DirectResult | null>(null);
  const [loaded, setLoaded] = useState(false);

  const load = useCallback(async () => {
    setLoading(true);
    const [usersAnswer, workflowsAnswer] = await Promise.all([loadUsers(token), loadWorkflows(token)]);
    const failed = [usersAnswer, workflowsAnswer].find(isFailedRead);
    if (failed) {
      console.error('[AdminView] Load error:', failed.kind === 'unreachable' ? failed.error : failed);
      setLoadFailure(failed);
    } else {
      setLoadFailure(null);
      setLoaded(true);
      if (usersAnswer.kind === 'ok') setUsers(usersAnswer.data?.items ?? []);
      if (workflowsAnswer.kind === 'ok') setWorkflows(workflowsAnswer.data ?? []);
    }
    setLoading(false);
  }, [token]);

  useEffect(() => {
    void load();
  }, [load]);

  const clearNotices = useCallback(() => {
    setErrorNotice('');
    setSuccessNotice('');
  }, []);

  /**
   * Ends a dialog's write: a refusal or failure becomes the error notice and the dialog stays;
   * otherwise `close` runs, the success notice shows and the lists are read again.
   */
  async function finishWrite(result: DirectResult, text: { fallback: string; success: string }, close: () => void) {
    const error = writeError(result, text.fallback);
    if (error !== null) {
      setErrorNotice(error);
      return;
    }
    close();
    setErrorNotice('');
    setSuccessNotice(text.success);
    await load();
  }

  return {
    users,
    workflows,
    loading,
    loaded,
    loadFailure,
    load,
    errorNotice,
    setErrorNotice,
    successNotice,
    setSuccessNotice,
    clearNotices,
    finishWrite,
  };
}

export type AdminState = ReturnType<typeof useAdmin>;

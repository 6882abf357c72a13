import { useCallback, useState } from 'react';
import { useLoad } from '../../core/ui';
import { loadUsers, loadWorkflows, usableReads, type DirectResult } from './adminApi';
import { SCREEN_TEXT } from './labels';
import type { User, Workflow } from './types';

const NO_LISTS: { users: User[]; workflows: Workflow[] } = { users: [], workflows: [] };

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
  const read = useCallback(async () => usableReads(await Promise.all([loadUsers(token), loadWorkflows(token)] as const)), [token]);
  const lists = useLoad(read, {
    initial: NO_LISTS,
    take: ([users, workflows], shown) => ({
      users: users.kind === 'ok' ? (users.data?.items ?? []) : shown.users,
      workflows: workflows.kind === 'ok' ? (workflows.data ?? []) : shown.workflows,
    }),
    log: '[AdminView] Load error:',
  });
  const load = lists.reload;
  const [errorNotice, setErrorNotice] = useState('');
  const [successNotice, setSuccessNotice] = useState('');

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
    ...lists.data,
    loading: lists.loading,
    loaded: lists.loaded,
    loadFailure: lists.failure,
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

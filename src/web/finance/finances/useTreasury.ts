import { useCallback, useEffect, useRef, useState } from 'react';
import { dropStaleReads, failureMessage, postMovement, readTreasury, SubmissionKey } from './financesApi';
import { MOVEMENT_TEXT, WRITE_UNREACHABLE } from './labels';
import type { Expense, ManualAddition, MovementKind, NoticeState, OwnerWithdrawal, TreasuryBalance } from './types';

const IDLE: Record<MovementKind, boolean> = { expense: false, withdrawal: false, addition: false };

/** The outcome of one write: the success text to show, or the error text. */
async function recordMovement(kind: MovementKind, body: unknown, token: string): Promise<{ ok: boolean; text: string }> {
  const { fallback } = MOVEMENT_TEXT[kind];
  try {
    const envelope = await postMovement(kind, body, token);
    if (envelope?.success === true) return { ok: true, text: '' };
    return { ok: false, text: envelope?.error?.message || fallback };
  } catch (error) {
    return { ok: false, text: failureMessage(error, { unreachable: WRITE_UNREACHABLE, fallback }) };
  }
}

/**
 * What the treasury screen's tabs share: the four loaded reads, the amount and payment
 * method the expense and withdrawal forms have in common, the notice and the writes.
 */
export function useTreasury(token: string) {
  const [expenses, setExpenses] = useState<Expense[]>([]);
  const [withdrawals, setWithdrawals] = useState<OwnerWithdrawal[]>([]);
  const [additions, setAdditions] = useState<ManualAddition[]>([]);
  const [balance, setBalance] = useState<TreasuryBalance | null>(null);
  const [loading, setLoading] = useState(true);
  const [offline, setOffline] = useState(false);
  // A failed load: nothing from it is shown as if it were the treasury's state.
  const [loadFailure, setLoadFailure] = useState<unknown>(null);
  const [loaded, setLoaded] = useState(false);
  const [notice, setNotice] = useState<NoticeState>(null);

  // The expense and withdrawal forms share one amount and one payment method.
  const [amount, setAmount] = useState('500.00');
  const [paymentMethod, setPaymentMethod] = useState<string>('CASH');

  const [saving, setSaving] = useState<Record<MovementKind, boolean>>(IDLE);
  // The ref guards against a second submission before the flag's render lands.
  const savingNow = useRef<Record<MovementKind, boolean>>({ ...IDLE });
  // Each form's submission key, kept while the same values are pressed again after a failure.
  const [keys] = useState<Record<MovementKind, SubmissionKey>>(() => ({
    expense: new SubmissionKey('EXP'),
    withdrawal: new SubmissionKey('WTH'),
    addition: new SubmissionKey('ADD'),
  }));

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const [exp, wth, bal, add] = await readTreasury(token);
      if (exp.data) setExpenses(exp.data.items ?? []);
      if (wth.data) setWithdrawals(wth.data.items ?? []);
      if (bal.data) setBalance(bal.data);
      if (add.data) setAdditions(add.data.items ?? []);
      // Manual additions are a side list: their cached copy alone does not mark the screen offline.
      setOffline(exp._isOfflineCache || wth._isOfflineCache || bal._isOfflineCache);
      setLoaded(true);
      setLoadFailure(null);
    } catch (error) {
      console.error('[FinancesView] Load error:', error);
      setLoadFailure(error);
    } finally {
      setLoading(false);
    }
  }, [token]);

  useEffect(() => {
    void load();
  }, [load]);

  /**
   * One write: ignored while the same form is saving; the notice is cleared,
   * then set by the outcome. A success drops the stale cached reads and loads again.
   * The key follows the body's content: the same content pressed again is the same submission.
   */
  async function record(kind: MovementKind, body: (key: string) => unknown, onSuccess: () => void) {
    if (savingNow.current[kind]) return;
    const key = keys[kind].for(body(''));
    savingNow.current[kind] = true;
    setSaving((current) => ({ ...current, [kind]: true }));
    setNotice(null);
    const result = await recordMovement(kind, body(key), token);
    if (result.ok) {
      keys[kind].done();
      onSuccess();
      setNotice({ kind: 'success', text: MOVEMENT_TEXT[kind].success });
      await dropStaleReads(kind);
      await load();
    } else {
      setNotice({ kind: 'error', text: result.text, source: kind });
    }
    savingNow.current[kind] = false;
    setSaving((current) => ({ ...current, [kind]: false }));
  }

  /** The refusal of one form's last write, shown beside its button; empty when there is none. */
  const refusal = (kind: MovementKind) => (notice?.kind === 'error' && notice.source === kind ? notice.text : '');

  return {
    lists: { expenses, withdrawals, additions },
    balance,
    loading,
    loaded,
    offline,
    loadFailure,
    load,
    amount,
    setAmount,
    paymentMethod,
    setPaymentMethod,
    notice,
    dismissNotice: () => setNotice(null),
    saving,
    record,
    refusal,
  };
}

export type Treasury = ReturnType<typeof useTreasury>;

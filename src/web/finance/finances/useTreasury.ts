import { useCallback, useRef, useState } from 'react';
import { useLoad } from '../../core/ui';
import { ApiError, dropStaleReads, failureMessage, postMovement, readTreasury, SubmissionKey } from './financesApi';
import { MOVEMENT_TEXT, WRITE_UNREACHABLE } from './labels';
import type { Expense, ManualAddition, MovementKind, NoticeState, OwnerWithdrawal, TreasuryBalance } from './types';

interface TreasuryShown {
  expenses: Expense[];
  withdrawals: OwnerWithdrawal[];
  additions: ManualAddition[];
  balance: TreasuryBalance | null;
}

const NOTHING_READ: TreasuryShown = { expenses: [], withdrawals: [], additions: [], balance: null };

const IDLE: Record<MovementKind, boolean> = { expense: false, withdrawal: false, addition: false };

/** The service's word for a payout that would take the treasury's cash below nothing. */
const BELOW_ZERO = 'TREASURY_BELOW_ZERO';

/** The outcome of one write: the success text to show, or the error text (and its code). */
async function recordMovement(kind: MovementKind, body: unknown, token: string): Promise<{ ok: boolean; text: string; code?: unknown }> {
  const { fallback } = MOVEMENT_TEXT[kind];
  try {
    const envelope = await postMovement(kind, body, token);
    if (envelope?.success === true) return { ok: true, text: '' };
    return { ok: false, text: envelope?.error?.message || fallback, code: envelope?.error?.['code'] };
  } catch (error) {
    // A refusal comes as an ApiError carrying the answer's envelope.
    const refusal = error instanceof ApiError ? (error.data as { error?: { code?: unknown } } | null) : null;
    return { ok: false, text: failureMessage(error, { unreachable: WRITE_UNREACHABLE, fallback }), code: refusal?.error?.code };
  }
}

/**
 * What the treasury screen's tabs share: the four loaded reads, the amount and payment
 * method the expense and withdrawal forms have in common, the notice and the writes.
 */
export function useTreasury(token: string) {
  const read = useCallback(() => readTreasury(token), [token]);
  const treasury = useLoad(read, {
    initial: NOTHING_READ,
    take: ([exp, wth, bal, add], shown) => ({
      expenses: exp.data ? (exp.data.items ?? []) : shown.expenses,
      withdrawals: wth.data ? (wth.data.items ?? []) : shown.withdrawals,
      additions: add.data ? (add.data.items ?? []) : shown.additions,
      balance: bal.data || shown.balance,
    }),
    // Manual additions are a side list: their cached copy alone does not mark the screen offline.
    offline: ([exp, wth, bal]) => exp._isOfflineCache || wth._isOfflineCache || bal._isOfflineCache,
    log: '[FinancesView] Load error:',
  });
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

  // A payout refused for the treasury's cash: what an administrator may confirm.
  const [belowZero, setBelowZero] = useState<{ text: string; confirm: () => void } | null>(null);

  const load = treasury.reload;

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
      if (result.code === BELOW_ZERO) {
        setBelowZero({
          text: result.text,
          confirm: () => {
            setBelowZero(null);
            void record(kind, (key) => ({ ...(body(key) as object), confirmNegativeBalance: true }), onSuccess);
          },
        });
      }
    }
    savingNow.current[kind] = false;
    setSaving((current) => ({ ...current, [kind]: false }));
  }

  const { expenses, withdrawals, additions, balance } = treasury.data;

  /** The refusal of one form's last write, shown beside its button; empty when there is none. */
  const refusal = (kind: MovementKind) => (notice?.kind === 'error' && notice.source === kind ? notice.text : '');

  return {
    lists: { expenses, withdrawals, additions },
    balance,
    loading: treasury.loading,
    loaded: treasury.loaded,
    offline: treasury.offline,
    // A failed load: nothing from it is shown as if it were the treasury's state.
    loadFailure: treasury.failure,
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
    belowZero,
    dismissBelowZero: () => setBelowZero(null),
  };
}

export type Treasury = ReturnType<typeof useTreasury>;

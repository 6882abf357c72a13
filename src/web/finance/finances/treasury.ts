// Records of the treasury screen and the request bodies it sends.

import { makeIdempotencyKey } from '../../core/api/submissionKey';
import { piastresToPounds } from '../../core/ui/format';

export interface Expense {
  id: string | number;
  expense_type: string;
  category: string;
  description: string;
  amount_piastres: number;
  payment_method: string;
  incurred_at: string;
}

export interface OwnerWithdrawal {
  id: string | number;
  reason: string;
  amount_piastres: number;
  payment_method: string;
  withdrawn_at: string;
}

export interface ManualAddition {
  id: string | number;
  reason: string;
  amountEgp?: string | null;
  amount_piastres: number;
  payment_method: string;
  added_by_name?: string | null;
  added_by_username?: string | null;
  created_at: string;
}

export interface TreasuryBalance {
  actualBalanceEgp: string;
  breakdown?: {
    totalCollectionsEgp: string;
    totalManualAdditionsEgp: string;
    totalExpensesEgp: string;
    totalOwnerWithdrawalsEgp: string;
  };
  reconciliation?: {
    matches: boolean;
    computedBalanceEgp: string;
    storedBalanceEgp: string;
    discrepancyEgp: string;
  };
}

export const TREASURY_PATHS = {
  expenses: '/api/v1/expenses',
  withdrawals: '/api/v1/owner-withdrawals',
  balance: '/api/v1/treasury/actual-balance',
  additions: '/api/v1/treasury/manual-additions',
  addition: '/api/v1/treasury/manual-addition',
} as const;

export type IdempotencyPrefix = 'EXP' | 'WTH' | 'ADD';

/** A fresh key for one submission: prefix, epoch milliseconds and five random base-36 characters. */
export function idempotencyKey(prefix: IdempotencyPrefix, now = Date.now()): string {
  return makeIdempotencyKey(prefix, now);
}

export interface ExpenseForm {
  expenseType: string;
  category: string;
  amount: string;
  paymentMethod: string;
  description: string;
}

export function expenseBody(form: ExpenseForm, key = idempotencyKey('EXP')) {
  return {
    expenseType: form.expenseType,
    category: form.category,
    amount: form.amount,
    paymentMethod: form.paymentMethod,
    description: form.description || 'مصروف تشغيلي',
    idempotencyKey: key,
  };
}

export function withdrawalBody(form: { amount: string; paymentMethod: string; reason: string }, key = idempotencyKey('WTH')) {
  return {
    amount: form.amount,
    paymentMethod: form.paymentMethod,
    reason: form.reason || 'سحب شخصي للمالك',
    idempotencyKey: key,
  };
}

export function additionBody(form: { amount: string; paymentMethod: string; reason: string }, key = idempotencyKey('ADD')) {
  return {
    amount: form.amount,
    paymentMethod: form.paymentMethod,
    reason: form.reason.trim(),
    idempotencyKey: key,
  };
}

/** The deposited amount of a manual addition, before the currency suffix. */
export function additionAmountText(row: Pick<ManualAddition, 'amountEgp' | 'amount_piastres'>): string {
  if (row.amountEgp) return row.amountEgp;
  return piastresToPounds(row.amount_piastres);
}

export function addedByText(row: Pick<ManualAddition, 'added_by_name' | 'added_by_username'>): string {
  return row.added_by_name || row.added_by_username || 'مستخدم';
}

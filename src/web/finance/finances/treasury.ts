// The treasury screen's request bodies and the texts it derives from its records.

import { piastresToPounds } from '../../core/ui/format';
import { makeIdempotencyKey } from './financesApi';
import { ADDITION_TEXT, EXPENSE_TEXT, WITHDRAWAL_TEXT } from './labels';
import type { ExpenseForm, ManualAddition, ReasonedForm } from './types';

export type IdempotencyPrefix = 'EXP' | 'WTH' | 'ADD';

/** A fresh key for one submission: prefix, epoch milliseconds and five random base-36 characters. */
export function idempotencyKey(prefix: IdempotencyPrefix, now = Date.now()): string {
  return makeIdempotencyKey(prefix, now);
}

export function expenseBody(form: ExpenseForm, key = idempotencyKey('EXP')) {
  return {
    expenseType: form.expenseType,
    category: form.category,
    amount: form.amount,
    paymentMethod: form.paymentMethod,
    description: form.description || EXPENSE_TEXT.defaultDescription,
    idempotencyKey: key,
  };
}

export function withdrawalBody(form: ReasonedForm, key = idempotencyKey('WTH')) {
  return {
    amount: form.amount,
    paymentMethod: form.paymentMethod,
    reason: form.reason || WITHDRAWAL_TEXT.defaultReason,
    idempotencyKey: key,
  };
}

export function additionBody(form: ReasonedForm, key = idempotencyKey('ADD')) {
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
  return row.added_by_name || row.added_by_username || ADDITION_TEXT.unknownUser;
}

// Records of the treasury screen, the request bodies it sends and the values its forms hold.

export type ExpenseType = 'FIXED' | 'VARIABLE';
export type TreasuryPaymentMethod = 'CASH' | 'BANK_TRANSFER' | 'INSTAPAY';

export const PAYMENT_METHODS: readonly TreasuryPaymentMethod[] = ['CASH', 'BANK_TRANSFER', 'INSTAPAY'];

export const CATEGORY_CODES = ['RENT', 'ELECTRICITY', 'INTERNET', 'SALARY', 'FUEL', 'MAINTENANCE', 'TOOLS'] as const;
export type ExpenseCategory = (typeof CATEGORY_CODES)[number];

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

/** The three kinds of movement the screen records. */
export type MovementKind = 'expense' | 'withdrawal' | 'addition';

/** A success shows above the tabs; a refusal beside the button of the form that was refused (`source`). */
export type NoticeState = { kind: 'success' | 'error'; text: string; source?: MovementKind } | null;

/** An expense as submitted: the expense form's own fields with the shared amount and payment method. */
export interface ExpenseForm {
  expenseType: string;
  category: string;
  amount: string;
  paymentMethod: string;
  description: string;
}

/** The expense form's own fields; amount and payment method are shared with the withdrawal form. */
export type ExpenseFields = Pick<ExpenseForm, 'expenseType' | 'category' | 'description'>;

/** A withdrawal or a manual addition as submitted. */
export interface ReasonedForm {
  amount: string;
  paymentMethod: string;
  reason: string;
}

/** The addition dialog's fields: kept by the screen, so closing the dialog keeps what was typed. */
export type AdditionFields = ReasonedForm;

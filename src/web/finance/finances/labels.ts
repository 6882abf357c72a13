// Label tables of the treasury screen. The forms and the lists word some codes
// differently on purpose, so each has its own table; a code outside a table is
// shown as it is.

export type ExpenseType = 'FIXED' | 'VARIABLE';
export type TreasuryPaymentMethod = 'CASH' | 'BANK_TRANSFER' | 'INSTAPAY';

export const EXPENSE_TYPE_OPTIONS: ReadonlyArray<readonly [ExpenseType, string]> = [
  ['FIXED', 'مصروف ثابت (إيجار، رواتب، أنترنت)'],
  ['VARIABLE', 'مصروف متغير (صيانة، وقود، عدد)'],
];

export const CATEGORY_CODES = ['RENT', 'ELECTRICITY', 'INTERNET', 'SALARY', 'FUEL', 'MAINTENANCE', 'TOOLS'] as const;
export type ExpenseCategory = (typeof CATEGORY_CODES)[number];

export const CATEGORY_FORM_LABELS: Record<ExpenseCategory, string> = {
  RENT: 'إيجار الورشة',
  ELECTRICITY: 'كهرباء ومرافق',
  INTERNET: 'أنترنت واتصالات',
  SALARY: 'أجور وعمالة',
  FUEL: 'وقود وانتقالات',
  MAINTENANCE: 'صيانة ماكينات',
  TOOLS: 'عددو مستلزمات',
};

const CATEGORY_LIST_LABELS: Record<string, string> = {
  ...CATEGORY_FORM_LABELS,
  RENT: 'إيجار المقر',
  TOOLS: 'عدو ومستلزمات',
};

const PAYMENT_LIST_LABELS: Record<string, string> = {
  CASH: 'نقداً (كاش)',
  BANK_TRANSFER: 'تحويل بنكي',
  INSTAPAY: 'إنستا باي (InstaPay)',
};

export const PAYMENT_METHODS: readonly TreasuryPaymentMethod[] = ['CASH', 'BANK_TRANSFER', 'INSTAPAY'];

/** How each of the three forms words the payment method choices. */
export const PAYMENT_FORM_LABELS: Record<'expense' | 'withdrawal' | 'addition', Record<TreasuryPaymentMethod, string>> = {
  expense: {
    CASH: 'نقداً من الخزينة الكاش',
    BANK_TRANSFER: 'تحويل بنكي مباشر',
    INSTAPAY: 'تطبيق InstaPay',
  },
  withdrawal: {
    CASH: 'نقداً من درج الخزينة',
    BANK_TRANSFER: 'تحويل للحساب الشخصي',
    INSTAPAY: 'تحويل InstaPay شخصي',
  },
  addition: {
    CASH: 'نقداً في الخزينة الكاش',
    BANK_TRANSFER: 'تحويل للرصيد البنكي',
    INSTAPAY: 'حساب InstaPay',
  },
};

export function categoryListLabel(code: string): string {
  return CATEGORY_LIST_LABELS[code] ?? code;
}

export function paymentListLabel(code: string): string {
  return PAYMENT_LIST_LABELS[code] ?? code;
}

export function expenseTypeListLabel(code: string): string {
  return code === 'FIXED' ? 'ثابت' : 'متغير';
}

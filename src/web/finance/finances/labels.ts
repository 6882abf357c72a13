// Every text of the treasury screen: its header, balance card, tabs, forms, lists, dialog and notices.
// The forms and the lists word some codes differently on purpose, so each has its own table; a code
// outside a table is shown as it is.
import type { ExpenseCategory, ExpenseType, MovementKind, TreasuryPaymentMethod } from './types';

export const EXPENSE_TYPE_OPTIONS: ReadonlyArray<readonly [ExpenseType, string]> = [
  ['FIXED', 'مصروف ثابت (إيجار، رواتب، أنترنت)'],
  ['VARIABLE', 'مصروف متغير (صيانة، وقود، عدد)'],
];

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

/** How each of the three forms words the payment method choices. */
export const PAYMENT_FORM_LABELS: Record<MovementKind, Record<TreasuryPaymentMethod, string>> = {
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

export const TREASURY_TEXT = {
  belowZeroTitle: 'الصرف بالسالب من الخزينة',
  belowZeroQuestion: 'هل تؤكد الصرف رغم ذلك؟ سيُسجل تأكيدك في سجل الرقابة.',
  belowZeroConfirm: 'تأكيد الصرف بالسالب',
  loading: 'جاري تحميل حركات الخزينة، الرصيد الفعلي، والمصروفات...',
  title: 'الخزينة والحركات المالية',
  subtitle: 'متابعة الرصيد النقدي الفعلي، تسجيل المصروفات وسحوبات المالك والإيداعات اليدوية',
  exportMovements: 'تصدير حركات الخزينة لفترة (Excel)',
  loadFailed: 'تعذر تحميل بيانات الخزينة',
  offline: 'وضع العمل بدون اتصال — يتم عرض حركات الخزينة المخزنة محلياً بالذاكرة',
  expensesTab: '💸 المصروفات التشغيلية (ثابتة ومتغيرة)',
  withdrawalsTab: '🏦 سحوبات المالك الشخصية (مستبعدة من الأرباح)',
  additionsTab: (count: number) => `💵 سجل الإضافات اليدوية للخزينة (${count})`,
  /** Shared by the balance card's button and the addition tab's. */
  addMoneyIcon: '💵+',
  saving: 'جاري الحفظ...',
} as const;

export const BALANCE_TEXT = {
  region: 'الرصيد النقدي الفعلي',
  icon: '💰',
  heading: 'الرصيد النقدي الفعلي بالحسابات (Real Cash Balance)',
  /** Shown only if the balance read carried nothing. */
  noBalance: '0.00 جم',
  explanation: 'محسوب تلقائيًا من واقع التحصيلات الفعلية والإيداعات خصمًا منها المصروفات والمسحوبات',
  addMoney: 'إضافة فلوس للخزينة يدويًا',
  hideDetails: 'إخفاء التفاصيل ▲',
  showDetails: 'عرض التفاصيل والخصم ▼',
  collections: 'إجمالي التحصيلات من الطلبات (+)',
  collectionsCaption: 'المبالغ المقبوضة فعلياً',
  additions: 'إيداعات الخزينة اليدوية (+)',
  additionsCaption: 'رأس المال والإمداد الخارجي',
  expenses: 'المصروفات التشغيلية (−)',
  expensesCaption: 'إيجار، رواتب، وصيانة',
  withdrawals: 'مسحوبات المالك الشخصية (−)',
  withdrawalsCaption: 'مسحوبات شخصية مستبعدة',
  mismatch: '⚠️ تنبيه مطابقة الخزينة (Reconciliation Discrepancy):',
  computed: 'الرصيد الفعلي المحسوب من الجداول: ',
  stored: ' | الرصيد المسجل المحفوظ: ',
  discrepancy: 'فرق الحسابات التراكمي: ',
} as const;

export const EXPENSE_TEXT = {
  heading: 'تسجيل مصروف تشغيلي',
  type: 'نوع المصروف',
  category: 'بند الصرف',
  amount: 'المبلغ المدفوع (جم) *',
  method: 'طريقة الدفع وسحب النقدية',
  description: 'البيان / ملاحظات الصرف *',
  descriptionPlaceholder: 'مثال: فاتورة كهرباء شهر أغسطس',
  submit: 'تسجيل إذن الصرف',
  table: 'جدول المصروفات',
  empty: 'لا توجد مصروفات تشغيلية مسجلة',
  /** Sent when the description is left empty. */
  defaultDescription: 'مصروف تشغيلي',
} as const;

export const EXPENSE_COLUMNS = ['النوع', 'البند', 'البيان', 'المبلغ', 'وسيلة الدفع', 'التاريخ'] as const;

export const WITHDRAWAL_TEXT = {
  heading: 'تسجيل سحوبات المالك الشخصية',
  amount: 'المبلغ المسحوب (جم) *',
  method: 'طريقة السحب النظيرة',
  reason: 'سبب أو بيان السحب الشخصي *',
  reasonPlaceholder: 'مثال: مسحوبات شخصية لصاحب العمل',
  submit: 'تسجيل السحب الشخصي',
  table: 'جدول السحوبات',
  empty: 'لا توجد سحوبات شخصية مسجلة حتى الآن',
  recorded: 'موثق بالخزينة',
  /** Sent when the reason is left empty. */
  defaultReason: 'سحب شخصي للمالك',
} as const;

export const WITHDRAWAL_COLUMNS = ['سبب السحب', 'المبلغ المسحوب', 'طريقة السحب', 'الحالة التوثيقية', 'تاريخ السحب'] as const;

export const ADDITION_TEXT = {
  heading: 'سجل إيداعات وتدعيمات الخزينة اليدوية',
  addMoney: 'إضافة مبلغ جديد للخزينة',
  table: 'جدول الإضافات اليدوية',
  empty: 'لا توجد إيداعات يدوية مسجلة سابقاً',
  amount: (amountText: string) => `${amountText} جم`,
  /** Shown when a row names nobody. */
  unknownUser: 'مستخدم',
  dialogTitle: 'إضافة فلوس للخزينة يدويًا',
  amountLabel: 'المبلغ المودع (جم) *',
  amountPlaceholder: 'مثال: 5000',
  method: 'طريقة الإيداع',
  reason: 'سبب الإضافة (إجباري) *',
  reasonPlaceholder: 'مثال: رأس مال إضافي / فلوس شخصية للطوارئ',
  saving: 'جاري الإيداع...',
  submit: 'تأكيد وحفظ الإيداع',
} as const;

export const ADDITION_COLUMNS = ['السبب / البيان', 'المبلغ المودع', 'طريقة الإيداع', 'أضيفت بواسطة', 'تاريخ الإيداع'] as const;

/** What a write shows: its success above the tabs, its fallback refusal beside the form's button. */
export const MOVEMENT_TEXT: Record<MovementKind, { success: string; fallback: string }> = {
  expense: { success: '✓ تم تسجيل إذن الصرف وتحديث الرصيد بنجاح', fallback: 'حدث خطأ أثناء الحفظ' },
  withdrawal: { success: '✓ تم تسجيل السحب وتحديث الرصيد بنجاح', fallback: 'حدث خطأ أثناء الحفظ' },
  addition: { success: '✓ تم إيداع المبلغ بالخزينة وتحديث الرصيد الفعلي بنجاح', fallback: 'حدث خطأ أثناء الإيداع' },
};

export const WRITE_UNREACHABLE = 'تعذر الاتصال بالخادم — لم يتم تسجيل العملية، حاول مرة أخرى';

export const STATEMENT_TEXT = {
  title: 'كشف حساب',
  button: 'كشف حساب',
  buttonTip: 'كشف حساب العميل: الطلبات والمدفوعات والرصيد',
  owed: 'الرصيد المستحق على العميل:',
  customer: 'العميل',
  phone: 'الهاتف',
  period: 'الفترة',
  fromStart: 'من البداية',
  untilToday: 'حتى اليوم',
  opening: 'الرصيد الافتتاحي',
  closing: 'الرصيد الختامي (المستحق على العميل)',
  totals: 'الإجماليات',
  empty: 'لا توجد حركات في هذه الفترة',
  loadFailed: 'تعذر تحميل كشف الحساب',
  connection: 'تعذر الاتصال بالخادم لتحميل كشف الحساب',
} as const;

export const STATEMENT_COLUMNS = ['التاريخ', 'البيان', 'المرجع', 'مدين', 'دائن', 'الرصيد'] as const;

export const KIND_LABELS: Readonly<Record<string, string>> = {
  ORDER: 'طلب',
  PAYMENT: 'دفعة',
  CANCELLATION: 'إلغاء طلب',
  REFUND: 'رد مبلغ للعميل',
};

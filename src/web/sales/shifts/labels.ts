// Every text of the cashier's shift and its Z report.

export const SHIFT_TEXT = {
  loadingPast: 'جاري تحميل الورديات السابقة...',
  none: 'لا توجد وردية مفتوحة لك الآن — يمكنك العمل بدونها، أو فتح وردية لتسوية الدرج في آخرها',
  open: 'فتح وردية',
  openTitle: 'فتح وردية جديدة',
  openingCash: 'النقدية الموجودة بالدرج الآن (جم) *',
  openingHint: 'عُدّ النقدية الموجودة بالدرج قبل البدء؛ هذا عدّ وليس حركة خزينة',
  openConfirm: 'فتح الوردية',
  opened: (n: number) => `الوردية رقم ${n} مفتوحة`,
  since: 'منذ',
  expectedNow: 'النقدية المتوقعة بالدرج الآن:',
  close: 'إغلاق الوردية',
  closeTitle: (n: number) => `إغلاق الوردية رقم ${n}`,
  countedCash: 'النقدية المعدودة فعلياً بالدرج (جم) *',
  note: 'ملاحظات الإغلاق',
  closeConfirm: 'إغلاق وطباعة تقرير Z',
  saving: 'جاري الحفظ...',
  past: 'الورديات السابقة',
  pastTitle: 'الورديات السابقة',
  noPast: 'لا توجد ورديات مسجلة',
  reprint: 'تقرير Z',
  amountRequired: 'يرجى إدخال المبلغ بالجنيه (رقم موجب بحد أقصى قرشين)',
  openRefused: 'تعذر فتح الوردية',
  closeRefused: 'تعذر إغلاق الوردية',
  connection: 'تعذر الاتصال بالخادم؛ لم يتم حفظ شيء، حاول مرة أخرى',
  loadFailed: 'تعذر قراءة حالة الوردية من الخادم',
  queuedCash: 'يوجد عمليات معلقة بها نقدية لم تُرسل بعد',
  queuedCashHint: 'نقديتها في الدرج ولم تصل إلى الخادم: انتظر حتى يعود الاتصال وتُرسل قبل العد، وإلا ظهرت زيادة تُسوى تلقائياً عند وصولها.',
  payout: 'صرف من الدرج',
} as const;

export const PAYOUT_TEXT = {
  title: 'صرف مصروف نقدي من الدرج',
  category: 'بند الصرف *',
  amount: 'المبلغ (جم) *',
  cap: (cap: string) => `الحد الأقصى للمرة الواحدة: ${cap}`,
  description: 'البيان *',
  descriptionPlaceholder: 'مثال: بنزين توصيل طلب',
  submit: 'تسجيل الصرف',
  done: (amount: string) => `تم صرف ${amount} من الدرج وتسجيله مصروفاً على ورديتك`,
  refused: 'تعذر تسجيل الصرف من الدرج',
  noRules: 'لم يحدد المالك بعد ما يجوز صرفه من الدرج',
  loadFailed: 'تعذر قراءة حدود الصرف من الدرج',
} as const;

export const Z_TEXT = {
  title: 'تقرير Z — تسوية الوردية',
  shift: 'الوردية رقم',
  cashier: 'الكاشير',
  openedAt: 'فتح',
  closedAt: 'إغلاق',
  opening: 'النقدية الافتتاحية',
  expected: 'النقدية المتوقعة',
  counted: 'النقدية المعدودة',
  difference: 'الفرق',
  short: 'عجز',
  over: 'زيادة',
  balanced: 'مطابق',
  byMethod: 'الحركة حسب طريقة الدفع',
  methodColumns: ['الطريقة', 'داخل', 'خارج', 'الصافي'],
  apart: '* غير النقدي لا يُحسب في الدرج',
  ordersCount: 'عدد الطلبات',
  collections: 'التحصيلات',
  refunds: 'المرتجعات',
  expenses: 'المصروفات',
  withdrawals: 'مسحوبات المالك',
  additions: 'إضافات للخزينة',
  note: 'ملاحظات',
  stillOpen: 'الوردية ما زالت مفتوحة',
} as const;

export const METHOD_LABELS: Readonly<Record<string, string>> = {
  CASH: 'نقدي (كاش)',
  VODAFONE_CASH: 'فودافون كاش',
  INSTAPAY: 'إنستاباي',
  BANK_TRANSFER: 'تحويل بنكي',
};

export const METHOD_ORDER = ['CASH', 'VODAFONE_CASH', 'INSTAPAY', 'BANK_TRANSFER'] as const;

export const DRAWER_TEXT = {
  label: 'درج الوردية',
  hint: 'أكثر من وردية مفتوحة: اختر الدرج الذي خرج منه المبلغ أو دخل إليه',
  choose: 'اختر الوردية…',
  safe: 'خزنة المحل (خارج أدراج الورديات)',
  option: (n: number, name: string, own: boolean) => `الوردية رقم ${n} — ${name}${own ? ' (ورديتك)' : ''}`,
} as const;

// Every text of the orders screens: the register, the entry form, the outbox, the counter's actions and the receipt.
import { statusStyle } from '../../core/ui/statusTable';
import { PRINT_LAYOUTS } from '../../core/print';
import type { PaymentMethod, ReceiptLayout, StatusFilter } from './types';

/** The word the user types to confirm deleting an order for good. */
export const DELETE_WORD = 'حذف';

export const ORDER_DIALOG_TEXT = {
  materialsQuestion: 'ماذا يحدث للخامات التي صُرفت لهذا الطلب؟',
  returnToStock: 'إرجاع الخامات إلى المخزون',
  scrap: 'اعتبارها هالكاً (تبقى تكلفة على الطلب)',
  awaitingRestart: 'أُلغيت أعمال الورشة لهذا الطلب؛ ينتظر إعادة التشغيل من لوحة الإنتاج أو الإلغاء',
  cancelTitle: (orderNumber: string) => `إلغاء الطلب (${orderNumber})`,
  cancelIntro: 'سيتم تغيير حالة الطلب إلى ',
  cancelledWord: '"ملغي"',
  cancelOutro: ' واستبعاده من إجمالي الأرباح والإيرادات، مع الاحتفاظ به في سجل الحركة للمراجعة.',
  reason: 'سبب الإلغاء (إجباري) *',
  reasonPlaceholder: 'مثال: بناءً على طلب العميل / خطأ في المقاسات',
  back: 'تراجع',
  confirmCancel: 'تأكيد الإلغاء',
  deleteTitle: (orderNumber: string) => `⚠️ حذف الطلب نهائيًا (${orderNumber})`,
  deleteEffects: [
    'سيتم إزالة الطلب وبنوده نهائيًا من قاعدة البيانات.',
    'سيتم إرجاع كافة الخامات المخصومة للمخزون تلقائيًا.',
    'سيتم توثيق عملية الحذف كحدث تدقيقي في سجل الرقابة المالي (Audit Logs).',
  ],
  typeWordBefore: 'لتأكيد الحذف صراحة، اكتب كلمة ',
  typeWordAfter: ' بالأسفل:',
  wordPlaceholder: `اكتب كلمة: ${DELETE_WORD}`,
  confirmDelete: 'حذف نهائي الآن',
  moneyQuestion: (amount: string) => `ماذا يحدث للمبلغ المدفوع (${amount})؟`,
  refund: 'ردّ المبلغ للعميل',
  keepPaid: 'الاحتفاظ بالمبلغ المدفوع',
  refundSentence: (parts: string) => `سيُرد للعميل ${parts}`,
  keepSentence: (amount: string) => `لن يُرد شيء للعميل؛ يبقى ${amount} إيراداً للمحل`,
  /** The service's own words when a cashier cancels an order with money on it. */
  paidForLeads: 'إلغاء طلب عليه مبالغ محصلة من صلاحية المدير فقط',
  paidForLeadsHint: (amount: string) => `على هذا الطلب ${amount} محصلة؛ اطلب من المدير إلغاءه.`,
} as const;

export const ORDERS_TEXT = {
  title: 'إدارة الطلبات والمبيعات',
  subtitle: 'تسجيل طلبيات العملاء، حساب الأسعار بالجنيه والقرش، وتأكيد فواتير المبيعات',
  newOrder: 'إنشاء طلب جديد',
  offline: 'وضع العمل بدون اتصال — يتم عرض الطلبيات المخزنة محلياً بالذاكرة',
  loading: 'جاري تحميل الطلبات...',
  empty: 'لا توجد طلبيات مسجلة حتى الآن',
  cancelAction: '🚫 إلغاء',
  cancelTip: 'إلغاء الطلب مع إبقاء السجل',
  deleteAction: '🗑️ حذف',
  deleteTip: 'حذف نهائي من النظام (للمدير)',
  reasonMissing: 'يرجى كتابة سبب الإلغاء',
  wordMismatch: `يرجى كتابة كلمة "${DELETE_WORD}" للتأكيد النهائي`,
  cancelRefused: 'فشل إلغاء الطلب',
  deleteRefused: 'فشل حذف الطلب',
  connection: 'حدث خطأ بالاتصال',
  deletedDefault: 'تم حذف الطلب نهائيًا',
  loadFailed: 'تعذر تحميل الطلبات',
  noProducts: 'قائمة المنتجات غير متاحة دون اتصال — تظهر أنواع الخدمة الأساسية فقط',
  noMatch: 'لا توجد طلبات مطابقة للبحث',
  showMore: 'عرض المزيد',
  table: 'جدول الطلبات',
  cancelled: (orderNumber: string) => `✓ تم إلغاء الطلب ${orderNumber} بنجاح`,
  collected: (amount: string, orderNumber: string) => `✓ تم تحصيل ${amount} على الطلب ${orderNumber}`,
  delivered: (orderNumber: string) => `✓ تم تسليم الطلب ${orderNumber}`,
  due: (date: string) => `التسليم: ${date}`,
  dueTip: 'موعد التسليم',
  shortcut: 'Alt+N',
  saved: (orderNumber: string | null) => (orderNumber ? `✓ تم حفظ الطلب ${orderNumber} بنجاح` : '✓ تم حفظ الطلب بنجاح'),
} as const;

export const ORDERS_COLUMNS = [
  'رقم الطلب',
  'العميل والهاتف',
  'الإجمالي (جنيه)',
  'المدفوع (جنيه)',
  'المتبقي (جنيه)',
  'حالة الطلب',
  'تاريخ الطلب',
  'الإجراءات',
] as const;

export const ENTRY_FORM_TEXT = {
  title: 'تسجيل طلبية عميل جديدة',
  editTitle: 'تعديل طلب معلق بانتظار المزامنة',
  customerLabel: 'اختيار عميل مسجل',
  noCustomerChoice: '-- اختر العميل أو قم بإضافة عميل جديد بالأسفل --',
  newName: 'اسم العميل الجديد بالكامل *',
  newPhone: 'رقم الهاتف *',
  lines: 'عناصر وخدمات الطلبية',
  addLine: '+ إضافة عنصر آخر',
  type: 'نوع الخدمة / المنتج',
  description: 'الوصف التفصيلي',
  descriptionPlaceholder: 'مثال: بانر اعلاني 3×2 متر فليكس 510 جرام',
  width: 'العرض (سم)',
  widthPlaceholder: 'مثال: 300',
  height: 'الطول (سم)',
  heightPlaceholder: 'مثال: 200',
  unitPrice: 'سعر الوحدة (جم)',
  unitPricePlaceholder: 'مثال: 150.00',
  quantity: 'الكمية',
  quantityPlaceholder: 'الكمية',
  payment: 'طريقة الدفع *',
  cancel: 'إلغاء',
  submit: 'حفظ وتأكيد الطلب',
  saving: 'جاري الحفظ...',
} as const;

export const PICKER_TEXT = {
  placeholder: 'ابحث باسم العميل أو رقم الهاتف... أو أضف عميلاً جديداً بالأسفل',
  matches: 'العملاء المطابقون',
  none: 'لا يوجد عميل مطابق — أضفه كعميل جديد بالأسفل',
  change: 'تغيير العميل',
  owes: (amount: string) => `عليه ${amount}`,
  unknown: (id: string) => `عميل رقم ${id}`,
} as const;

export const DUE_TEXT = {
  label: 'موعد التسليم (اختياري)',
  day: 'يوم التسليم',
  time: 'الساعة (اختياري)',
} as const;

export const AREA_TEXT = {
  area: (area: string, pieces: string) => `المساحة: ${area} × ${pieces} قطعة`,
  noSize: 'يُسعَّر بالمتر المربع — أدخل العرض والطول',
  pieces: 'عدد القطع',
  unitPrice: 'سعر المتر المربع (جم)',
} as const;

export const PARTS_TEXT = {
  estimate: 'الإجمالي التقديري',
  estimateNote: 'تقدير من الأسعار المكتوبة — الإجمالي المعتمد يحسبه النظام عند الحفظ',
  incomplete: (count: number) => (count === 1 ? 'بند واحد بلا سعر أو كمية صالحة' : `${count} بنود بلا سعر أو كمية صالحة`),
  useCustomer: 'استخدام العميل المسجل',
  duplicatePhone: 'هذا الرقم مسجل لعميل موجود — اختر العميل المسجل بدلاً من تسجيله مرة أخرى',
  knownCustomer: (name: string) => `عميل مسجل بهذا الرقم: ${name}، استخدامه؟`,
} as const;

export const PENDING_TEXT = {
  title: 'العمليات المعلقة بانتظار المزامنة',
  intro: 'هذه العمليات محفوظة على هذا الجهاز ولم تصل إلى الخادم بعد. يرسلها النظام تلقائياً كل 15 ثانية.',
  empty: 'لا توجد عمليات معلقة — وصل كل شيء إلى الخادم',
  sendNow: 'إرسال الآن',
  sending: 'جاري الإرسال...',
  edit: 'تعديل الطلب',
  discard: 'حذف العملية',
  keep: 'تراجع',
  waiting: 'بانتظار الإرسال',
  refused: 'رفضها الخادم',
  queuedAt: 'أضيفت: ',
  lastTry: 'آخر محاولة: ',
  confirmTitle: 'تأكيد حذف العملية المعلقة',
  confirmTail: 'لن يُرسل هذا الطلب إلى الخادم، ولا يمكن التراجع عن الحذف.',
  edited: '✓ تم حفظ التعديل وسيُرسل الطلب في المزامنة التالية',
  discarded: '✓ تم حذف العملية المعلقة',
  confirmQuestion: (title: string) => `هل تريد حذف العملية المعلقة: ${title}؟ `,
  deposit: 'المدفوع مقدماً: ',
  unreachable: 'تعذر الوصول إلى الخادم — لم تُرسل العمليات، وستُرسل تلقائياً عند عودة الاتصال',
} as const;

export const COUNTER_TEXT = {
  unsupported: 'هذه الخدمة لا تدعم هذه العملية بعد',
  connection: 'حدث خطأ بالاتصال',
  collectRefused: 'فشل تسجيل التحصيل',
  deliverRefused: 'فشل تسليم الطلب',
  receipt: 'طباعة الإيصال',
  collect: 'تحصيل',
  collectTip: 'تحصيل المبلغ المتبقي أو جزء منه',
  deliver: 'تسليم',
  deliverTip: 'تسليم الطلب للعميل',
  deliverOwingTip: 'على الطلب مبلغ متبقٍ: تحصيل المتبقي ثم التسليم',
  receiptTip: 'عرض إيصال الطلب وطباعته',
  temporaryReceiptTip: 'إيصال مؤقت للطلب المحفوظ على هذا الجهاز',
} as const;

export const ENTRY_TEXT = {
  noCustomer: 'يرجى اختيار عميل أو إدخال بيانات عميل جديد',
  customerRefused: 'فشل إنشاء العميل',
  orderRefused: 'حدث خطأ أثناء حفظ الطلب',
  queued: 'لا يوجد اتصال بالشبكة — تم حفظ الطلب محلياً للمزامنة لاحقاً',
  queueFailed: 'تعذر حفظ الطلب على هذا الجهاز — لم يُحفظ الطلب، يرجى المحاولة مرة أخرى',
  chooseKind: '-- اختر نوع الخدمة / المنتج --',
  kindMissing: (line: number) => `يرجى اختيار نوع الخدمة / المنتج للبند ${line}`,
} as const;

export const QUEUED_TEXT = {
  order: 'طلب جديد',
  otherOperation: 'عملية',
  unknownCustomer: 'عميل غير معروف',
  customerById: 'عميل رقم ',
  alreadySent: 'وصل هذا الطلب إلى الخادم أثناء التعديل، فلم يُغيَّر — راجع قائمة الطلبات',
} as const;

export const QUEUED_ROW_TEXT = {
  number: 'بانتظار المزامنة',
  badge: 'بانتظار المزامنة',
  tip: 'محفوظ على هذا الجهاز — يُرسل إلى الخادم تلقائياً عند عودة الاتصال',
} as const;

export const COLLECT_TEXT = {
  title: 'تحصيل دفعة',
  amount: 'المبلغ المحصّل (جم) *',
  method: 'طريقة الدفع *',
  confirm: 'تأكيد التحصيل',
  cancel: 'إلغاء',
  saving: 'جاري التسجيل...',
  amountMissing: 'يرجى إدخال المبلغ المحصّل',
  orderNumber: 'رقم الطلب',
  customer: 'العميل',
  total: 'الإجمالي',
  remaining: 'المتبقي',
  pounds: (amount: string) => `${amount} جم`,
  deliverTitle: 'تحصيل المتبقي وتسليم الطلب',
  collectAndDeliver: 'تحصيل وتسليم',
  deliverRetry: 'إعادة محاولة التسليم',
  owingAction: 'تسليم دون تحصيل المتبقي',
  owingTitle: 'تأكيد التسليم مع مبلغ متبقٍ',
  owingQuestion: (amount: string) => `سيُسلَّم الطلب وعليه مبلغ متبقٍ قدره ${amount} لم يُحصَّل، ويُسجَّل ذلك في سجل الرقابة. هل أنت متأكد؟`,
  owingConfirm: (amount: string) => `تأكيد التسليم مع متبقٍ ${amount}`,
  owingBack: 'تراجع',
  belowRemaining: (remaining: string) =>
    `المبلغ أقل من المتبقي على الطلب (${remaining}): للتسليم يُحصَّل المتبقي كاملاً، ولتسجيل دفعة جزئية استخدم «تحصيل»`,
  collectedNotDelivered: (amount: string, why: string) => `تم تحصيل ${amount} ولم يُسلَّم الطلب: ${why}`,
} as const;

export const DEPOSIT_LABEL = 'المبلغ المدفوع مقدماً (جم)';

export const DEPOSIT_TEXT = {
  placeholder: 'اتركه فارغاً إن لم يُدفع مقدم',
  hint: 'إن تُرك فارغاً يُسجَّل الطلب مدفوعاً بالكامل، أو غير مدفوع مع الدفع الآجل.',
} as const;

/** The word the user types to confirm deleting an order for good. */
export const SEARCH_TEXT = {
  search: 'البحث في الطلبات',
  filter: 'تصفية حسب الحالة',
  count: (shown: number, total: number) => `عرض ${shown} من ${total} طلب`,
} as const;

export const SEARCH_PLACEHOLDER = '🔍 البحث برقم الطلب أو اسم العميل أو رقم الهاتف...';

export const STATUS_FILTERS: ReadonlyArray<{ value: StatusFilter; label: string }> = [
  { value: 'ALL', label: 'كل الحالات' },
  { value: 'OWING', label: 'عليها مبالغ متبقية' },
  // Each status under the name its badge shows.
  ...(['CONFIRMED', 'IN_PRODUCTION', 'READY', 'DELIVERED', 'CANCELLED'] as const).map((value) => ({
    value,
    label: statusStyle(value).label,
  })),
];

export const RECEIPT_TEXT = {
  title: 'إيصال الطلب',
  loading: 'جاري تحميل بيانات الإيصال...',
  loadFailed: 'تعذر تحميل بيانات الطلب للإيصال',
  print: 'طباعة',
  close: 'إغلاق',
  layout: 'مقاس الإيصال',
  thanks: 'شكراً لتعاملكم معنا',
  cancelled: 'طلب ملغي',
  number: 'رقم الطلب:',
  date: 'التاريخ:',
  customer: 'العميل:',
  phone: 'الهاتف:',
  total: 'الإجمالي',
  paid: 'المدفوع',
  remaining: 'المتبقي',
  paymentStatus: 'حالة الدفع',
  paymentMethod: 'طريقة الدفع',
  size: 'المقاس:',
  sizeValue: (width: number, height: number) => `${width}×${height} سم`,
  cashier: 'الكاشير:',
  due: 'موعد التسليم:',
  temporary: 'إيصال مؤقت — لم يُسجَّل بعد',
  phones: (phones: string) => `هاتف: ${phones}`,
  taxNumber: (number: string) => `رقم التسجيل الضريبي: ${number}`,
  commercialRegister: (number: string) => `السجل التجاري: ${number}`,
  areaQuantity: (area: string, pieces: string) => `${area} × ${pieces}`,
  perSquareMetre: (price: string) => `${price} / م²`,
  logo: 'شعار المحل',
} as const;

export const RECEIPT_COLUMNS = ['الوصف', 'المقاس', 'الكمية', 'سعر الوحدة', 'الإجمالي'] as const;

export const RECEIPT_LAYOUTS: ReadonlyArray<{ value: ReceiptLayout; label: string }> = PRINT_LAYOUTS;

export const PAYMENT_METHODS: ReadonlyArray<{ code: PaymentMethod; label: string }> = [
  { code: 'CASH', label: 'نقدي (كاش)' },
  { code: 'VODAFONE_CASH', label: 'فودافون كاش' },
  { code: 'INSTAPAY', label: 'إنستاباي' },
  { code: 'BANK_TRANSFER', label: 'تحويل بنكي' },
  { code: 'DEFERRED', label: 'تحت الحساب (آجل)' },
];

const PAYMENT_METHOD_LABELS = new Map<string, string>(PAYMENT_METHODS.map(({ code, label }) => [code, label]));

/** A payment method's name; a code outside the list is shown as it is. */
export function paymentMethodLabel(code: string): string {
  return PAYMENT_METHOD_LABELS.get(code) ?? code;
}

/** How a refund goes back, after its amount: "نقداً", or "عبر" and the method's name. */
export function refundMethodWord(code: string): string {
  if (code === 'CASH') return 'نقداً';
  return PAYMENT_METHOD_LABELS.has(code) && code !== 'DEFERRED' ? `عبر ${paymentMethodLabel(code)}` : '';
}

/** The built-in kinds of work with the entry form's own labels, in the order it offers them. */
export const BUILT_IN_PRODUCT_TYPES: ReadonlyArray<{ code: string; label: string }> = [
  { code: 'BANNER', label: 'طباعة بانر / فليكس' },
  { code: 'LASER', label: 'قص وتشغيل تقطيع ليزر' },
  { code: 'WEDDING_HANDMADE', label: 'هدايا وكروت هاند ميد' },
  { code: 'STICKER', label: 'طباعة استيكر مفرغ / ملصقات' },
  { code: 'VINYL', label: 'تفريغ وتقطيع فينيل' },
  { code: 'TSHIRT', label: 'طباعة تيشرتات ورسم' },
  { code: 'MUG', label: 'طباعة مجات وسيراميك' },
];

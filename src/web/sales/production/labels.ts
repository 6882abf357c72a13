// Every text of the production board: its wording, the cancel dialog's, and the names of steps and product types.

// Tested in this order, case-sensitive, first match wins; the workflows carry
// English step names from the catalogue's templates, Arabic ones show as typed.
const STEP_LABEL_RULES: ReadonlyArray<{ words: readonly string[]; label: string }> = [
  { words: ['Cut', 'Print'], label: 'مرحلة القص والطباعة' },
  { words: ['Assembl', 'Join'], label: 'مرحلة التجميع والتركيب' },
  { words: ['Quality', 'Check'], label: 'مرحلة الفحص والجودة' },
  { words: ['Deliver', 'Pack'], label: 'جاهز للتسليم والإنهاء' },
];

export function stepLabel(stepName: string | null | undefined): string {
  const name = stepName ?? '';
  const rule = STEP_LABEL_RULES.find(({ words }) => words.some((word) => name.includes(word)));
  return rule ? rule.label : name;
}

const PRODUCT_TYPE_LABELS: Readonly<Record<string, string>> = {
  BANNER: 'طباعة بانر',
  LASER: 'قص ليزر',
  WEDDING_HANDMADE: 'هاند ميد',
  STICKER: 'استيكر ملصق',
  VINYL: 'فينيل مفرغ',
  TSHIRT: 'طباعة تيشرت',
  MUG: 'طباعة مجات',
};

/** Badge text of a built-in kind; other codes show unchanged. */
export function productTypeLabel(productType: string | null | undefined): string {
  const code = productType ?? '';
  return Object.hasOwn(PRODUCT_TYPE_LABELS, code) ? (PRODUCT_TYPE_LABELS[code] ?? code) : code;
}

const GENERIC_PRODUCT = 'منتج';
const LOOKS_LIKE_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-|^[0-9a-f]{16,}$/i;

/**
 * A card's badge: the catalogue product's name, else the built-in kind's
 * label, else the code as typed; an id never reaches the worker.
 */
export function cardBadge(productName: string | null | undefined, productType: string | null | undefined): string {
  if (productName) return productName;
  const label = productTypeLabel(productType);
  return !label || LOOKS_LIKE_ID.test(label) ? GENERIC_PRODUCT : label;
}

export const TEXT = {
  loading: 'جاري تحميل طلبيات الورشة ومراحل التشغيل...',
  title: 'ورشة الإنتاج ومراحل التشغيل',
  subtitle: 'تتبع وتحديث مراحل تصنيع عناصر الطلبيات داخل صالة الورشة (القص، التجميع، الفحص)',
  empty: 'لا توجد طلبيات قيد التجهيز في الورشة حالياً',
  workflowPrefix: 'مسار التشغيل: ',
  standardWorkflow: 'خط تصنيع قياسي',
  stepsHeading: 'مراحل التصنيع والمتابعة',
  finishStep: 'إنهاء المرحلة ➔',
  transitionFailed: 'فشل انتقال المرحلة: ',
  cancel: '🚫 إلغاء',
  cancelTooltip: 'إلغاء هذا الطلب من الورشة',
  cancelFailed: 'فشل إلغاء طلب الورشة',
  connectionError: 'حدث خطأ بالاتصال',
  loadFailed: 'تعذر تحميل لوحة الورشة',
  finishUnreachable: 'تعذر الاتصال بالخادم — لم يتم تسجيل انتهاء المرحلة، حاول مرة أخرى',
  cancelUnreachable: 'تعذر الاتصال بالخادم — لم يتم إلغاء الطلب، حاول مرة أخرى',
  cancelTitle: (orderNumber: string) => `إلغاء طلب الورشة (${orderNumber})`,
  materialsWarningTitle: '⚠️ تنبيه الخامات والمخزون:',
  materialsWarning: 'هذا الطلب تم صرف أو استهلاك خامات خاصة به أثناء مراحل التصنيع.',
  reason: 'سبب الإلغاء *',
  reasonPlaceholder: 'مثال: تلف الخامة / تغيير مواصفات العميل',
  materialsQuestion: 'ماذا تريد أن تفعل بالخامات المخصومة؟',
  returnToStock: 'إرجاع الخامات للمخزون (Return to Stock)',
  scrap: 'اعتبار الخامات فاقدًا / هالكًا (Scrap / Waste)',
  cancelling: 'جاري الإلغاء...',
  confirmCancel: 'تأكيد إلغاء الطلب',
  restartFailed: 'تعذر إعادة تشغيل البند',
  restartUnreachable: 'تعذر الاتصال بالخادم — لم يُعد تشغيل البند، حاول مرة أخرى',
  back: 'تراجع',
  hideFinished: 'إخفاء المنتهية',
  late: 'متأخر',
  today: 'اليوم',
  duePrefix: 'موعد التسليم: ',
  age: (days: number) =>
    days === 0 ? 'طلب اليوم' : days === 1 ? 'منذ يوم' : days === 2 ? 'منذ يومين' : `منذ ${days} ${days <= 10 ? 'أيام' : 'يوماً'}`,
  quantity: 'الكمية:',
  customerPrefix: 'العميل: ',
  waitingFor: (role: string) => `بانتظار ${role}`,
  stepFilter: 'المرحلة',
  allSteps: 'كل المراحل',
  lateOnly: 'متأخرة فقط',
  compact: 'عرض مضغوط',
  refreshing: 'جاري التحديث...',
  filteredEmpty: 'لا توجد طلبيات تطابق التصفية الحالية',
  clearFilters: 'إظهار الكل',
  emptyHint: 'تظهر هنا بنود الطلبيات التي لها مسار تشغيل بعد تسجيلها من شاشة الطلبات',
  hiddenCount: (count: number) => `(${count} مخفية)`,
} as const;

// Every text the catalogue screen shows: headers, tabs, tables, dialogs, notices and unit tables.

export type CatalogueTab = 'materials' | 'products';

/** The page header of each tab. */
export const HEADERS: Record<CatalogueTab, { title: string; subtitle: string; action: string }> = {
  materials: {
    title: 'كتالوج خامات ومواد الورشة',
    subtitle: 'تتبع الكميات، التكلفة، وأسعار الشراء للخامات (خشب MDF، بانر، استيكر، أكريليك)',
    action: 'إضافة خامة جديدة',
  },
  products: {
    title: 'كتالوج المنتجات والخدمات ومسارات الإنتاج',
    subtitle: 'إدارة المنتجات والخدمات المباعة وربطها التلقائي بمسارات ورشة الإنتاج',
    action: 'إضافة منتج/خدمة جديدة',
  },
};

export const TAB_LABELS: Record<CatalogueTab, string> = {
  materials: '📦 الخامات والمخزون',
  products: '🏷️ المنتجات والخدمات',
};

export const TEXT = {
  loading: 'جاري تحميل المخزون والمنتجات...',
  loadFailed: 'تعذر تحميل المخزون والمنتجات',
  offline: 'وضع العمل بدون اتصال — يتم عرض الكتالوج المخزن محلياً بالذاكرة',
  noMaterials: 'لا توجد خامات مسجلة في المخزون حتى الآن',
  noProducts: 'لا توجد منتجات أو خدمات معرفة في النظام حتى الآن',
  defaultCategory: 'خامات وألواح',
  noWorkflow: 'بدون مسار مخصص',
  saving: 'جاري الحفظ...',
  materialRefused: 'حدث خطأ أثناء الحفظ',
  materialUnreachable: 'لا يوجد اتصال بالشبكة',
  productSaveRefused: 'فشل حفظ بيانات المنتج',
  productSwitchRefused: 'فشل تغيير حالة المنتج',
  productDeleteRefused: 'فشل حذف المنتج',
  productUnreachable: 'حدث خطأ في الاتصال بالخادم',
  productAdded: '✓ تم إضافة المنتج الجديد بنجاح',
  productEdited: '✓ تم تعديل المنتج بنجاح',
  productDeleted: 'تم حذف المنتج بنجاح',
} as const;

/** "✓ تم تعطيل المنتج "…" بنجاح" after switching a product off, "تفعيل" after switching it on. */
export function switchedNotice(to: 'on' | 'off', name: string): string {
  const action = to === 'off' ? 'تعطيل' : 'تفعيل';
  return `✓ تم ${action} المنتج "${name}" بنجاح`;
}

export function deleteQuestion(name: string): string {
  return `هل أنت تأكد من إرادة حذف المنتج "${name}"؟`;
}

export const MATERIALS_TABLE = {
  region: 'جدول الخامات',
  headers: ['اسم الخامة / الصنف', 'التصنيف', 'وحدة القياس', 'الرصيد الحالي', 'آخر سعر شراء (جم)', 'حد التنبيه', 'الحالة'],
  low: 'منخفض بالمخزن',
  inStock: 'متوفر بالورشة',
} as const;

export const PRODUCTS_TABLE = {
  region: 'جدول المنتجات والخدمات',
  /** The columns before the row's buttons; the buttons' own column (`actionsHeader`) is centred. */
  headers: ['اسم المنتج / الخدمة', 'مسار الإنتاج المرتبط', 'الوحدة الافتراضية', 'السعر الافتراضي', 'الحالة'],
  actionsHeader: 'الإجراءات',
  active: 'نشط بالكتالوج',
  inactive: 'معطل',
  edit: '✏️ تعديل',
  switchOff: '🚫 تعطيل',
  switchOn: '✅ تفعيل',
  remove: '🗑️ حذف',
} as const;

export const MATERIAL_DIALOG = {
  title: 'إضافة خامة جديدة للكتالوج',
  name: 'اسم الخامة / الصنف *',
  namePlaceholder: 'مثال: لوح MDF 3 مم / ثوب بانر فليكس',
  unit: 'وحدة القياس *',
  price: 'آخر سعر شراء (جم) *',
  quantity: 'الكمية المستلمة الأولية',
  quantityHint: 'ستُضاف فوراً لرصيد المخزون',
  threshold: 'حد التنبيه (حد الطلب)',
  supplier: 'اسم المورد (اختياري)',
  supplierPlaceholder: 'مثال: مصنع الأهرام للبانر',
  submit: 'حفظ وإضافة للمخزون',
} as const;

export const PRODUCT_DIALOG = {
  newTitle: 'إضافة منتج / خدمة جديدة',
  editTitle: 'تعديل بيانات المنتج / الخدمة',
  name: 'اسم المنتج / الخدمة *',
  namePlaceholder: 'مثال: قص وحفر دروع أكريليك / طباعة بروشورات',
  workflow: 'مسار الإنتاج المرتبط بالورشة *',
  workflowHint: 'عند اختيار هذا المنتج في طلب بيع، سيتولد شغلة بالورشة بتبعية خطوات هذا المسار تلقائياً',
  noWorkflow: '-- بدون مسار إنتاج --',
  code: 'رمز المنتج (اختياري)',
  codeHint: 'يظهر بجانب الاسم ويُرسل مع بنود الطلب',
  codePlaceholder: 'مثال: BNR-ROLLUP',
  price: 'سعر البيع الافتراضي (جم)',
  priceHint: 'يُملأ تلقائياً في الطلب ويمكن تعديله',
  pricePlaceholder: 'مثال: 150.00',
  unit: 'وحدة القياس الافتراضية *',
  addSubmit: 'إضافة المنتج',
  editSubmit: 'حفظ التعديلات',
} as const;

/** Units offered when adding a material, in the form's order. */
export const MATERIAL_UNIT_CHOICES: ReadonlyArray<{ code: string; text: string }> = [
  { code: 'PIECE', text: 'قطعة (بالعدد)' },
  { code: 'SQUARE_METER', text: 'متر مربع (م²)' },
  { code: 'METER', text: 'متر طولي (م)' },
  { code: 'KILOGRAM', text: 'كيلو جرام (كجم)' },
  { code: 'PACK', text: 'رزمة / رول / علبة' },
];

export const DEFAULT_SALE_UNIT = 'قطعة';

/** Default units of sale: the word stored and sent, and its text in the choice. */
export const SALE_UNIT_CHOICES: ReadonlyArray<{ value: string; text: string }> = [
  { value: 'قطعة', text: 'قطعة (بالعدد)' },
  { value: 'متر مربع', text: 'متر مربع (م²)' },
  { value: 'متر طولي', text: 'متر طولي (م)' },
  { value: 'طقم', text: 'طقم / مجموعة' },
  { value: 'علبة', text: 'علبة / رزمة' },
];

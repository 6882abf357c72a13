// Every text of the customer register.

export const TEXT = {
  loading: 'جاري تحميل سجل العملاء والدليل...',
  loadFailed: 'تعذر تحميل سجل العملاء',
  title: 'سجل العملاء ودليل الاتصال',
  subtitle: 'إدارة بيانات العملاء والشركات والجهات المستفيدة ومعاملاتهم النقدية',
  add: 'إضافة عميل جديد',
  offline: 'وضع العمل بدون اتصال — يتم عرض قائمة العملاء المسجلة محلياً بالذاكرة',
  search: 'البحث باسم العميل أو رقم الهاتف',
  searchPlaceholder: '🔍 البحث باسم العميل أو رقم الهاتف...',
  table: 'جدول العملاء',
  total: 'إجمالي العملاء: ',
  empty: 'لا يوجد عملاء لعرضهم — سجّل عميلاً بزر «إضافة عميل جديد» أو غيّر كلمة البحث',
  noPhone: 'غير مسجل',
  noAddress: '—',
  active: 'نشط',
  required: 'يرجى ملء اسم العميل ورقم الهاتف الرئيسي',
  refused: 'حدث خطأ أثناء إضافة العميل',
  unreachable: 'تعذر الاتصال بالخادم لإضافة العميل',
  cancel: 'إلغاء',
  save: 'حفظ البيانات',
  saving: 'جاري الحفظ...',
  owing: 'عليه مديونية',
  owingCount: (n: number) => `(${n})`,
} as const;

/** The register's export: customers with what they owe. */
export const EXPORT_HEADERS = ['اسم العميل', 'رقم الهاتف', 'العنوان', 'تاريخ التسجيل', 'الرصيد المستحق (جنيه)'] as const;

export const COLUMNS = ['اسم العميل', 'رقم الهاتف', 'العنوان / الملاحظات', 'تاريخ التسجيل', 'الرصيد المستحق', 'الحالة', ''] as const;

/** The add dialog's fields: label and example. */
export const FIELDS = {
  name: { label: 'اسم العميل / الشركة *', placeholder: 'مثال: مطبعة الشروق / شركة النور' },
  phone: { label: 'رقم الهاتف / الموبايل *', placeholder: 'مثال: 01012345678' },
  address: { label: 'العنوان / المقر', placeholder: 'مثال: مدينة نصر، القاهرة' },
} as const;

// Texts of the administration screen.
import type { WorkflowStepDraft } from './types';

// Role wording: the users list, the user dialogs and the step editor each name
// the roles in their own words.

const USERS_LIST_ROLE_LABELS: Record<string, string> = {
  ADMIN: 'مدير النظام (Admin)',
  MANAGER: 'مشرف ورشة (Manager)',
  CASHIER: 'كاشير واستقبال (Cashier)',
  DESIGNER: 'مصمم جرافيك (Designer)',
  WORKER: 'فني تصنيع (Worker)',
  ACCOUNTANT: 'محاسب مايل (Accountant)',
};

/** The user dialogs' choices, in the order they are offered. */
export const USER_DIALOG_ROLES: ReadonlyArray<readonly [string, string]> = [
  ['CASHIER', 'كاشير واستقبال (CASHIER)'],
  ['ADMIN', 'مدير النظام (ADMIN)'],
  ['MANAGER', 'مشرف ورشة الإنتاج (MANAGER)'],
  ['DESIGNER', 'مصمم جرافيك (DESIGNER)'],
  ['WORKER', 'فني تصنيع وتنفيذ (WORKER)'],
  ['ACCOUNTANT', 'محاسب (ACCOUNTANT)'],
];

/** The step editor's choices, in the order they are offered. */
export const STEP_EDITOR_ROLES: ReadonlyArray<readonly [string, string]> = [
  ['WORKER', 'فني تنفيذ (WORKER)'],
  ['DESIGNER', 'مصمم (DESIGNER)'],
  ['MANAGER', 'مشرف (MANAGER)'],
  ['CASHIER', 'كاشير (CASHIER)'],
];

export function usersListRoleLabel(roles: readonly string[] | null | undefined): string {
  const first = roles?.[0];
  if (!first) return 'موظف';
  return USERS_LIST_ROLE_LABELS[first] ?? first;
}

/**
 * The choices of a role select. A stored code the select does not offer is
 * added as its bare code, so opening and saving a record never changes it
 * behind the user's back.
 */
export function roleOptions(offered: ReadonlyArray<readonly [string, string]>, current: string): ReadonlyArray<readonly [string, string]> {
  if (!current || offered.some(([code]) => code === current)) return offered;
  return [...offered, [current, current]];
}

/** The steps the editor proposes for a workflow that has none yet. */
export const DEFAULT_STEPS: readonly WorkflowStepDraft[] = [
  { stepName: 'مرحلة التصميم والتأكيد', requiredRole: 'DESIGNER' },
  { stepName: 'مرحلة التنفيذ والتصنيع', requiredRole: 'WORKER' },
  { stepName: 'مرحلة الفحص والجودة', requiredRole: 'MANAGER' },
  { stepName: 'جاهز للتسليم', requiredRole: 'CASHIER' },
];

export type AdminTab = 'users' | 'workflows' | 'shop' | 'updates';

export const ADMIN_TABS: ReadonlyArray<readonly [AdminTab, string]> = [
  ['users', '👥 إدارة حسابات الموظفين'],
  ['workflows', '⚙️ مسارات الإنتاج الديناميكية (Workflows)'],
  ['shop', '🏪 بيانات المحل'],
  ['updates', '🔄 التحديثات والنظام'],
];

/** "بيانات المحل": the profile every receipt prints. */
export const SHOP_TEXT = {
  heading: 'بيانات المحل',
  intro: 'تظهر هذه البيانات في رأس وتذييل إيصالات الطلبات (A5 والحراري).',
  name: 'اسم المحل *',
  address: 'العنوان',
  phones: 'أرقام الهاتف',
  taxNumber: 'رقم التسجيل الضريبي',
  commercialRegister: 'السجل التجاري',
  receiptFooter: 'تذييل الإيصال',
  whatsappTemplate: 'نص رسالة "الطلب جاهز" (واتساب)',
  templateHint: 'في نص الرسالة: {name} اسم العميل، {orderNumber} رقم الطلب، {remaining} المبلغ المتبقي.',
  logo: 'شعار المحل',
  noLogo: 'لا يوجد شعار — يُطبع شعار النظام',
  chooseLogo: 'اختيار صورة الشعار',
  removeLogo: 'إزالة الشعار',
  logoType: 'الشعار يجب أن يكون صورة PNG أو JPEG',
  logoRead: 'تعذرت قراءة ملف الصورة',
  logoTooBig: 'صورة الشعار أكبر من المسموح (حوالي 380 كيلوبايت) — اختر صورة أصغر',
  save: 'حفظ بيانات المحل',
  saving: 'جاري الحفظ...',
  saved: '✓ تم حفظ بيانات المحل',
  saveFailed: 'فشل حفظ بيانات المحل',
  loadFailed: 'تعذر تحميل بيانات المحل',
} as const;

/** The screen's frame: header, loading card, load failure and the writes' shared errors. */
export const SCREEN_TEXT = {
  title: 'الإعدادات وإدارة المستخدمين والرقابة',
  subtitle: 'إدارة حسابات الموظفين، الصلاحيات (RBAC)، ومسارات الإنتاج الديناميكية لكل فئة منتج',
  loading: 'جاري تحميل سجلات الرقابة، المستخدمين، ومسارات الإنتاج...',
  loadFailed: 'تعذر تحميل المستخدمين ومسارات الإنتاج',
  connectionError: 'حدث خطأ بالاتصال',
  passwordMismatch: 'كلمات المرور غير متطابقة',
  saving: 'جاري الحفظ...',
};

export const USERS_TEXT = {
  heading: 'حسابات موظفي الورشة والمستخدمين',
  addSign: '👤+',
  add: 'إضافة مستخدم جديد',
  table: 'جدول المستخدمين',
  columns: ['اسم المستخدم', 'الاسم بالكامل', 'الدور / الصلاحية', 'البريد والهاتف', 'حالة الحساب', 'تاريخ الإنشاء', 'الإجراءات'],
  none: '—',
  active: 'مفعل',
  inactive: 'معطل',
  edit: '✏️ تعديل',
  password: '🔑 كلمة المرور',
};

export type UserDialogKind = 'add' | 'edit' | 'password';

/** Each user dialog's write: the text of a refusal without a message of its own, and of success. */
export const USER_WRITE_TEXT: Record<UserDialogKind, { fallback: string; success: string }> = {
  add: { fallback: 'فشل إضافة المستخدم', success: '✓ تم إضافة المستخدم بنجاح' },
  edit: { fallback: 'فشل تعديل المستخدم', success: '✓ تم تعديل بيانات المستخدم بنجاح' },
  password: { fallback: 'فشل تغيير كلمة المرور', success: '✓ تم تغيير كلمة المرور بنجاح' },
};

export const USER_DIALOG_TEXT = {
  addTitle: 'إضافة مستخدم جديد للنظام',
  editTitle: (username: string) => `تعديل بيانات المستخدم (${username})`,
  passwordTitle: (username: string) => `تغيير كلمة مرور (${username})`,
  username: 'اسم المستخدم (Username) *',
  usernameExample: 'مثال: cashier_ahmed',
  fullName: 'الاسم بالكامل *',
  fullNameExample: 'مثال: أحمد محمد',
  role: 'الدور والصلاحيات *',
  password: 'كلمة المرور *',
  passwordConfirm: 'تأكيد كلمة المرور *',
  newPassword: 'كلمة المرور الجديدة *',
  newPasswordConfirm: 'تأكيد كلمة المرور الجديدة *',
  optionalEmail: 'البريد الإلكتروني (اختياري)',
  optionalPhone: 'رقم الهاتف (اختياري)',
  email: 'البريد الإلكتروني',
  phone: 'رقم الهاتف',
  isActive: 'حساب مفعل ومسموح له بتسجيل الدخول',
  create: 'إنشاء المستخدم',
  save: 'حفظ التغييرات',
  changePassword: 'تحديث كلمة المرور',
};

export const WORKFLOWS_TEXT = {
  heading: 'تعريف مسارات التشغيل لكل فئة منتج',
  intro: 'تحديد مراحل التصنيع بالترتيب والأدوار المطلوبة لكل خط إنتاج',
  productType: (type: string) => `فئة المنتج: ${type}`,
  setUp: '⚙️ إعداد الخطوات',
  stepCount: (count: number) => `المراحل الحالية (${count} مراحل):`,
  noSteps: '⚠️ لا تزال هذه الفئة بدون مراحل تشغيل محددة. انقر فوق "إعداد الخطوات" لإضافتها.',
};

export const EDITOR_TEXT = {
  title: (name: string, productType: string) => `تعديل مراحل مسار التشغيل: ${name} (${productType})`,
  name: 'اسم المسار *',
  steps: 'خطوات التشغيل بالترتيب',
  addStep: '+ إضافة مرحلة جديدة',
  stepName: (n: number) => `اسم المرحلة ${n}`,
  stepNameHint: 'اسم المرحلة باللغة العربية',
  stepRole: (n: number) => `دور المرحلة ${n}`,
  removeStep: (n: number) => `حذف المرحلة ${n}`,
  removeSign: '✕',
  save: 'حفظ مراحل المسار',
  saveFailed: 'فشل حفظ المسار',
  saved: '✓ تم تحديث مسار التشغيل وخطواته بنجاح',
};

export const UPDATES_TEXT = {
  heading: '🔄 فحص وتحديث النظام المباشر',
  version: (version: string) => `v${version}`,
  server: 'التحقق المباشر والتلقائي من سيرفر التحديثات الرسمية ',
  checkSign: '🔄',
  check: 'فحص التحديثات الآن',
  checking: 'جارٍ الفحص...',
  contacting: 'جاري الاتصال بسيرفر التحديثات وتدقيق الإصدار المتاح...',
  installedLabel: 'رقم الإصدار المثبت حالياً',
  installed: (version: string) => `v${version} (64-bit Desktop)`,
  serverLabel: 'سيرفر التحديثات المعتمد',
  keyLabel: 'حالة المفتاح الرقمي (Minisign)',
  key: 'مفتاح مشفر ومعتمد (Pubkey active)',
};

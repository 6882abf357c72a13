// Texts of the administration screen.
import { roleName } from '../../core/auth';
import { AUDIT_TEXT } from '../audit';
import type { WorkflowStepDraft } from './types';

// Every list of roles names them by their one Arabic name (core/auth).
function offered(codes: readonly string[]): ReadonlyArray<readonly [string, string]> {
  return codes.map((code) => [code, roleName(code)] as const);
}

/** The user dialogs' choices, in the order they are offered. */
export const USER_DIALOG_ROLES = offered(['CASHIER', 'ADMIN', 'MANAGER', 'DESIGNER', 'WORKER', 'ACCOUNTANT']);

/** The step editor's choices, in the order they are offered. */
export const STEP_EDITOR_ROLES = offered(['WORKER', 'DESIGNER', 'MANAGER', 'CASHIER']);

export function usersListRoleLabel(roles: readonly string[] | null | undefined): string {
  const first = roles?.[0];
  if (!first) return 'موظف';
  return roleName(first);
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

export type AdminTab = 'users' | 'audit' | 'workflows' | 'shop' | 'updates' | 'backups';

export const ADMIN_TABS: ReadonlyArray<readonly [AdminTab, string]> = [
  ['users', '👥 إدارة حسابات الموظفين'],
  ['audit', AUDIT_TEXT.tab],
  ['workflows', '⚙️ مسارات الإنتاج الديناميكية (Workflows)'],
  ['shop', '🏪 بيانات المحل'],
  ['updates', '🔄 تحديثات البرنامج'],
  ['backups', '💾 النسخ الاحتياطي'],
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

/** What a manager sees of the screen: the audit log alone (the other tabs are the admin's). */
export const AUDIT_ONLY_TABS: ReadonlyArray<readonly [AdminTab, string]> = ADMIN_TABS.filter(([id]) => id === 'audit');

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
  heading: 'تحديثات البرنامج',
  version: (version: string) => `v${version}`,
  intro: 'يبحث البرنامج عن إصدار أحدث عند كل تشغيل، ويمكنك أيضاً طلب ذلك بنفسك في أي وقت.',
  checkSign: '🔄',
  check: 'تحقق الآن',
  checking: 'جارٍ الفحص...',
  contacting: 'جاري الاتصال بسيرفر التحديثات وتدقيق الإصدار المتاح...',
  installedLabel: 'الإصدار المثبت',
  installed: (version: string) => `الإصدار ${version}`,
  lastCheckLabel: 'آخر تحقق من التحديثات',
  neverChecked: 'لم يتم التحقق من هذا الجهاز بعد',
  installLabel: 'ماذا يحدث عند التثبيت؟',
  install:
    'إن وُجد إصدار أحدث يُنزَّل ويُتأكد من أنه صادر عن الشركة فعلاً، ثم يُثبَّت ويُعاد فتح البرنامج تلقائياً خلال ثوانٍ. بيانات المحل والطلبات المحفوظة تبقى كما هي.',
  technical: 'تفاصيل تقنية',
  serverLabel: 'عنوان ملف التحديثات',
  keyLabel: 'التحقق من التوقيع',
  key: 'كل تحديث موقّع رقمياً (minisign, Ed25519) ويُرفض أي ملف لا يطابق المفتاح العام المثبت في البرنامج',
};

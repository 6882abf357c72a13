// Texts of the audit log: the tab, its filters and table, and an Arabic name
// and summary for every kind of event.
import { roleName } from '../../core/auth';
import { formatPiastres, formatQuantity } from '../../core/ui';
import { paymentMethodLabel } from '../../sales/orders/labels';
import type { AuditEvent } from './auditApi';

export const AUDIT_TEXT = {
  tab: '🛡️ سجل الرقابة',
  heading: 'سجل الرقابة',
  intro: 'العمليات الحساسة كما سُجلت: من قام بها ومتى، ورقم الطلب والمبلغ عند وجودهما.',
  kind: 'نوع العملية',
  allKinds: 'كل العمليات',
  user: 'المستخدم',
  allUsers: 'كل المستخدمين',
  clear: 'مسح التصفية',
  table: 'جدول سجل الرقابة',
  columns: ['الوقت', 'المستخدم', 'العملية', 'الطلب', 'المبلغ', 'التفاصيل'],
  empty: 'لم تُسجل أي عملية بعد',
  emptyFiltered: 'لا توجد عمليات مسجلة تطابق التصفية',
  more: 'عرض المزيد',
  loadingMore: 'جاري التحميل...',
  loading: 'جاري تحميل سجل الرقابة...',
  shown: (shown: number, total: number) => `المعروض ${shown} من ${total} عملية`,
  loadFailed: 'تعذر تحميل سجل الرقابة',
  noUser: 'غير معروف',
  none: '—',
} as const;

/** The kinds the service records, by their Arabic names, in the order the filter offers them. */
export const AUDIT_KINDS: ReadonlyArray<readonly [string, string]> = [
  ['ORDER_DELETED', 'حذف طلب نهائياً'],
  ['ORDER_CANCELLED', 'إلغاء طلب'],
  ['ORDER_DELIVERED_OWING', 'تسليم طلب بمبلغ متبقٍ'],
  ['ORDER_DELIVERED', 'تسليم طلب'],
  ['ORDER_PAYMENT', 'تحصيل دفعة'],
  ['ORDER_DATED_ON_ARRIVAL', 'طلب بلا وقت تسجيل أُرِّخ بوقت وصوله'],
  ['CASH_SESSION_OPENED', 'فتح وردية'],
  ['CASH_SESSION_CLOSED', 'إغلاق وردية'],
  ['CASH_SESSION_SETTLED_LATE', 'تسوية وردية مغلقة بنقدية وصلت متأخرة'],
  ['DRAWER_PAYOUT', 'صرف من الدرج'],
  ['DRAWER_PAYOUT_RULES_UPDATED', 'تعديل حدود الصرف من الدرج'],
  ['TREASURY_BELOW_ZERO', 'صرف بالسالب من الخزينة بتأكيد المدير'],
  ['RESTORE', 'استرجاع نسخة احتياطية'],
  ['BACKUP_DIRECTORY_CHANGED', 'تغيير مجلد النسخ الاحتياطية'],
  ['JOB_CANCELLED', 'إلغاء مهمة إنتاج'],
  ['JOB_RESTARTED', 'إعادة تشغيل مهمة إنتاج'],
  ['EXTRA_MATERIAL', 'صرف خامة إضافية'],
  ['PRODUCT_DELETED', 'حذف منتج'],
  ['SHOP_PROFILE_UPDATED', 'تعديل بيانات المحل'],
  ['USER_CREATED', 'إضافة مستخدم'],
  ['USER_UPDATED', 'تعديل مستخدم أو صلاحياته'],
  ['USER_PASSWORD_CHANGED', 'تغيير كلمة مرور مستخدم'],
];

const KIND_NAMES = new Map(AUDIT_KINDS);

// Kinds this version does not list yet still read as what they are about.
const KIND_FAMILIES: ReadonlyArray<readonly [RegExp, string]> = [
  [/RESTORE/, 'استعادة بيانات'],
  [/PRICE/, 'تعديل سعر'],
  [/ROLE|^USER_/, 'تغيير في المستخدمين أو الصلاحيات'],
  [/DELETE/, 'حذف'],
  [/CANCEL/, 'إلغاء'],
];

const OTHER_KIND = 'عملية أخرى';

/** The kind's Arabic name; never the code itself. */
export function kindName(kind: string): string {
  return KIND_NAMES.get(kind) ?? KIND_FAMILIES.find(([pattern]) => pattern.test(kind))?.[1] ?? OTHER_KIND;
}

const money = (value: unknown) => (typeof value === 'number' ? formatPiastres(value) : null);
const text = (value: unknown) => (typeof value === 'string' && value.trim() ? value : null);

/** A cancellation or a shift's close says which way its money went. */
export function eventTitle(event: AuditEvent): string {
  const { details } = event;
  if (event.kind === 'ORDER_CANCELLED') {
    if (typeof details.keptPiastres === 'number' && details.keptPiastres > 0) return 'إلغاء طلب مع الاحتفاظ بالعربون';
    if (typeof details.refundedPiastres === 'number' && details.refundedPiastres > 0) return 'إلغاء طلب مع رد المبلغ';
  }
  if (event.kind === 'CASH_SESSION_CLOSED' && typeof details.differencePiastres === 'number') {
    if (details.differencePiastres < 0) return 'إغلاق وردية بعجز';
    if (details.differencePiastres > 0) return 'إغلاق وردية بزيادة';
  }
  return kindName(event.kind);
}

const MATERIAL_REASONS: Readonly<Record<string, string>> = { WASTE: 'هالك', EXTRA: 'كمية إضافية' };

function rolesText(roles: unknown): string {
  return Array.isArray(roles) && roles.length > 0 ? roles.map((role) => roleName(String(role))).join('، ') : AUDIT_TEXT.none;
}

// What changed in an account, from the before and after the event keeps (never a password).
function accountChanges(before: unknown, after: unknown): string[] {
  if (!before || !after || typeof before !== 'object' || typeof after !== 'object') return [];
  const was = before as Record<string, unknown>;
  const now = after as Record<string, unknown>;
  const lines: string[] = [];
  if (rolesText(was.roles) !== rolesText(now.roles)) lines.push(`الصلاحيات: من ${rolesText(was.roles)} إلى ${rolesText(now.roles)}`);
  if (was.isActive !== now.isActive) lines.push(now.isActive ? 'تم تفعيل الحساب' : 'تم تعطيل الحساب');
  if (was.fullName !== now.fullName) lines.push(`الاسم: من ${String(was.fullName ?? '')} إلى ${String(now.fullName ?? '')}`);
  if (was.email !== now.email || was.phone !== now.phone) lines.push('تعديل البريد أو الهاتف');
  return lines;
}

/** The event's particulars worth reading, in Arabic; nothing of the details is shown raw. */
export function eventLines(event: AuditEvent): string[] {
  const d = event.details;
  const lines: Array<string | null> = [];
  const add = (label: string, value: string | null) => lines.push(value === null ? null : `${label}: ${value}`);
  add('الحساب', text(d.username));
  if (event.kind === 'USER_CREATED') add('الصلاحيات', rolesText(d.roles));
  lines.push(...accountChanges(d.before, d.after));
  add('العميل', text(d.customer_name));
  if (event.kind === 'PRODUCT_DELETED') add('المنتج', text(d.name));
  add('السبب', text(d.reason) ? (MATERIAL_REASONS[String(d.reason)] ?? String(d.reason)) : null);
  add('طريقة الدفع', text(d.paymentMethod) ? paymentMethodLabel(String(d.paymentMethod)) : null);
  add('المبلغ المردود', money(d.refundedPiastres));
  add('العربون المحتفظ به', money(d.keptPiastres));
  add('المعدود', money(d.countedCashPiastres));
  add('المتوقع', money(d.expectedCashPiastres));
  add('الكمية', typeof d.quantityScaled === 'number' ? formatQuantity(d.quantityScaled) : null);
  add('ملاحظة', text(d.notes) ?? text(d.note));
  if (d.returnMaterialsToInventory === false) lines.push('الخامات المصروفة سُجلت هالكاً');
  return lines.filter((line): line is string => line !== null);
}

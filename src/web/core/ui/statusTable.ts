// Labels, colours and marks of every status the interface shows as a pill:
// order status, payment status, stock level and the sync engine's state.

export type BadgeHue = 'slate' | 'blue' | 'amber' | 'emerald' | 'indigo' | 'rose' | 'sky';

export interface StatusStyle {
  label: string;
  hue: BadgeHue;
  mark: string;
  pulsing?: boolean;
}

export const STATUS_TABLE: Readonly<Record<string, StatusStyle>> = {
  DRAFT: { label: 'مسودة', hue: 'slate', mark: '📝' },
  CONFIRMED: { label: 'طلب جديد', hue: 'blue', mark: '✨' },
  IN_PRODUCTION: { label: 'قيد التنفيذ والطباعة', hue: 'amber', mark: '⚙️' },
  READY: { label: 'جاهز للتسليم', hue: 'emerald', mark: '🎉' },
  DELIVERED: { label: 'تم التسليم', hue: 'indigo', mark: '✅' },
  CANCELLED: { label: 'ملغي', hue: 'rose', mark: '❌' },
  FULLY_PAID: { label: 'مدفوع بالكامل', hue: 'emerald', mark: '💵' },
  PARTIALLY_PAID: { label: 'مدفوع جزئياً (عربون)', hue: 'amber', mark: '⏳' },
  UNPAID: { label: 'غير مدفوع', hue: 'rose', mark: '⚠️' },
  IN_STOCK: { label: 'متوفر بالمخزن', hue: 'emerald', mark: '🏬' },
  LOW_STOCK: { label: 'مخزون منخفض جداً', hue: 'amber', mark: '⚠️', pulsing: true },
  OUT_OF_STOCK: { label: 'نفد من المخزن', hue: 'rose', mark: '🚫' },
  ONLINE: { label: 'متصل بالخادم', hue: 'emerald', mark: '●' },
  SYNCING: { label: 'جاري المزامنة', hue: 'blue', mark: '🔄', pulsing: true },
  OFFLINE: { label: 'غير متصل (الذاكرة المحلية)', hue: 'amber', mark: '⚡' },
  SYNC_ERROR: { label: 'خطأ بالمزامنة', hue: 'rose', mark: '⚠️' },
};

/** The pill of a status; a value outside the table shows itself ("غير محدد" when empty). */
export function statusStyle(status: string | null | undefined): StatusStyle {
  const known = status && Object.hasOwn(STATUS_TABLE, status) ? STATUS_TABLE[status] : undefined;
  if (known) return known;
  return { label: status ? status : 'غير محدد', hue: 'slate', mark: '📌' };
}

// Light background, darker text and a border of the same hue. Written out in
// full so that the style compiler sees every class.
export const HUE_CLASSES: Readonly<Record<BadgeHue, string>> = {
  slate: 'bg-slate-100 text-slate-700 border-slate-300',
  blue: 'bg-blue-50 text-blue-700 border-blue-200',
  amber: 'bg-amber-50 text-amber-700 border-amber-200',
  emerald: 'bg-emerald-50 text-emerald-700 border-emerald-200',
  indigo: 'bg-indigo-50 text-indigo-700 border-indigo-200',
  rose: 'bg-rose-50 text-rose-700 border-rose-200',
  sky: 'bg-sky-50 text-sky-700 border-sky-200',
};

/** Dot colour of a hue, for pills that show a dot instead of a mark. */
export const HUE_DOT_CLASSES: Readonly<Record<BadgeHue, string>> = {
  slate: 'bg-slate-400',
  blue: 'bg-blue-500',
  amber: 'bg-amber-500',
  emerald: 'bg-emerald-500',
  indigo: 'bg-indigo-500',
  rose: 'bg-rose-500',
  sky: 'bg-sky-500',
};

// The figures the dashboard shows, tagged "بيانات توضيحية", while the service
// has not sent the shop's own: an example of each card, never mistaken for the shop's.
import type { OrderRow, SalesPoint, StagePoint, StockAlert } from './types';

export const SAMPLE_WEEK: readonly SalesPoint[] = [
  { label: 'السبت', value: 32000 },
  { label: 'الأحد', value: 48500 },
  { label: 'الاثنين', value: 41200 },
  { label: 'الثلاثاء', value: 56000 },
  { label: 'الأربعاء', value: 39000 },
  { label: 'الخميس', value: 64500 },
  { label: 'الجمعة', value: 28000 },
];

export const SAMPLE_ORDER_ROWS: readonly OrderRow[] = [
  {
    key: 'sample-1',
    number: 'ORD-2026-08-0101',
    customer: 'شركة الدلتا للدعاية والإعلان',
    workType: 'طباعة بانر أوت دور (3×2 متر)',
    statusText: 'قيد التنفيذ',
    hue: 'amber',
    total: '1,450 ج.م',
    date: '٣٠ أغسطس ٢٠٢٦',
  },
  {
    key: 'sample-2',
    number: 'ORD-2026-08-0102',
    customer: 'مكتبة النجاح — بيلا',
    workType: 'استيكر ملصق فينيل 1000 قطعة',
    statusText: 'جاهز للتسليم',
    hue: 'emerald',
    total: '850 ج.م',
    date: '٣٠ أغسطس ٢٠٢٦',
  },
  {
    key: 'sample-3',
    number: 'ORD-2026-08-0103',
    customer: 'معرض الأهرام للسيارات',
    workType: 'قص حروف أكريليك ليزر 5mm',
    statusText: 'جديد / تجهيز',
    hue: 'sky',
    total: '3,200 ج.م',
    date: '٢٩ أغسطس ٢٠٢٦',
  },
  {
    key: 'sample-4',
    number: 'ORD-2026-08-0104',
    customer: 'مؤسسة الشروق للملابس',
    workType: 'طباعة تيشرتات سبلميشن 50 قطعة',
    statusText: 'تم التسليم',
    hue: 'slate',
    total: '4,500 ج.م',
    date: '٢٩ أغسطس ٢٠٢٦',
  },
  {
    key: 'sample-5',
    number: 'ORD-2026-08-0105',
    customer: 'مطعم ومشويات السلطان',
    workType: 'منيو مقوى سلفان مط 200 نسخة',
    statusText: 'جاهز للتسليم',
    hue: 'emerald',
    total: '1,900 ج.م',
    date: '٢٨ أغسطس ٢٠٢٦',
  },
];

export const SAMPLE_STAGES: readonly StagePoint[] = [
  { stage: 'جديد / تجهيز', count: 6, color: '#38bdf8' },
  { stage: 'قص وطباعة', count: 9, color: '#3b82f6' },
  { stage: 'تجميع وتركيب', count: 5, color: '#f59e0b' },
  { stage: 'فحص وجودة', count: 4, color: '#8b5cf6' },
  { stage: 'جاهز للتسليم', count: 7, color: '#10b981' },
];

export const SAMPLE_STOCK_ALERTS: readonly StockAlert[] = [
  { name: 'رول بانر كوري 440 جرام (3.20m)', current: '12', minimum: '50', unit: 'متر طولي', percent: 24, tag: 'حرج' },
  { name: 'فينيل ملصق أبيض مط (1.27m)', current: '18', minimum: '60', unit: 'متر طولي', percent: 30, tag: 'منخفض' },
  { name: 'ألواح خشب MDF سماكة 3mm (122×244)', current: '8', minimum: '25', unit: 'لوح', percent: 32, tag: 'منخفض' },
  { name: 'حبر سالفنت أسود (Black Solvent Ink)', current: '2', minimum: '10', unit: 'لتر', percent: 20, tag: 'حرج' },
  { name: 'ورق طباعة سبلميشن 100 جرام رول', current: '1', minimum: '5', unit: 'رول', percent: 20, tag: 'حرج' },
];

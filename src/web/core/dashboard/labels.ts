// Every text of the dashboard: the greeting and shortcuts, the figure cards, the charts and the lists.

export const MISSING = '—';

/** The tag of figures built into the screen, so nobody takes them for the shop's. */
export const DEMO_TAG = 'بيانات توضيحية';

/** The bar that sums the stages beyond the chart's room. */
export const OTHER_STAGES = 'مراحل أخرى';

export const DASHBOARD_TEXT = {
  loading: 'جاري تحميل مؤشرات الورشة والسيولة المالية...',
  summaryFailed: 'تعذر تحميل ملخص لوحة التحكم',
  unreachable: 'لا يوجد اتصال بالسيرفر',
  defaultName: 'System Administrator',
  greeting: (name: string) => `أهلاً بك، ${name} 👋`,
  offline: 'وضع العمل بدون اتصال',
  intro: 'إليك ملخص أداء الورشة، حركة المبيعات، والسيولة المتاحة لليوم.',
  introFloor: 'إليك ملخص أعمال الورشة لليوم.',
  newOrder: 'طلب جديد',
  newOrderShortcut: 'طلب جديد (Alt+N)',
  newCustomer: 'عميل جديد',
  addMaterial: 'إضافة خامة',
  recordExpense: 'تسجيل مصروف',
} as const;

/** The units after a figure, each with its leading space. */
export const DASHBOARD_UNITS = {
  pounds: ' ج.م',
  jobs: ' طلبية',
  orders: ' طلب',
  ordersToday: ' طلب اليوم',
  items: ' صنف',
  customers: ' عميل',
} as const;

export const STAT_TEXT = {
  monthSales: 'مبيعات الشهر الحالي',
  today: (figure: string) => `${figure} اليوم`,
  monthSalesBadge: 'إجمالي المبيعات',
  activeOrders: 'الطلبات الجارية في الورشة',
  activeOrdersBadge: 'قيد التشغيل',
  treasury: 'الرصيد الكلي بالخزينة',
  cash: (figure: string) => `${figure} نقداً`,
  treasuryBadge: 'إجمالي الأرصدة',
  lowStock: 'أصناف تحت حد الطلب',
  lowStockTrend: 'تنبيه المخزون',
  lowStockBadge: 'إعادة شراء',
  customers: 'العملاء النشطون',
  customersTrend: 'إجمالي السجل',
  customersBadge: 'مسجلون',
  outstanding: 'مديونيات غير محصّلة',
  awaitingPayment: (figure: string) => `${figure} بانتظار السداد`,
  outstandingBadge: 'ذمم مدينة',
  todayOrders: 'طلبات اليوم',
  running: (figure: string) => `${figure} جارية`,
  todayOrdersBadge: 'طلبيات اليوم',
  todaySales: 'مبيعات اليوم',
  todaySalesTrend: 'حركة اليوم',
  todaySalesBadge: 'إيرادات اليوم',
  defaultWorkType: 'طباعة وتصنيع',
  stateBusy: (count: number) => `في الورشة الآن: ${count} ${count === 1 ? 'طلبية' : 'طلبيات'} قيد التنفيذ`,
  stateIdle: 'لا توجد طلبيات قيد التنفيذ في الورشة الآن',
} as const;

export const CHART_TEXT = {
  salesTitle: 'حركة المبيعات خلال آخر ٧ أيام',
  salesCaption: 'إجمالي الإيرادات اليومية بالجنيه المصري',
  liveData: 'بيانات حقيقية',
  sampleData: 'بيانات تجريبية',
  stagesTitle: 'توزيع مراحل الإنتاج الجارية بالورشة',
  stagesCaption: 'حالة تشغيل ماكينات الطباعة والقص والتجميع',
  openJobs: (count: number) => `${count.toLocaleString('ar-EG')} مهمة جارية في الورشة`,
  sampleOpenJobs: '٣١ طلبية في الورشة',
  noJobs: 'لا توجد أعمال جارية في الورشة الآن',
  salesTip: (value: number) => `المبيعات: ${value.toLocaleString('ar-EG')} ج.م`,
  stageTip: (count: number) => `عدد الطلبيات: ${count} طلبية`,
} as const;

export const RECENT_TEXT = {
  title: 'أحدث طلبيات وتشغيل المطبعة',
  caption: 'تتبع الطلبات المسجلة، مبالغ الفواتير، وحالة التنفيذ',
  showAll: 'عرض الكل ➔',
  empty: 'لا توجد طلبيات مسجلة حتى الآن',
  firstOrder: 'تسجيل أول طلب',
  table: 'أحدث الطلبات',
} as const;

export const RECENT_COLUMNS = ['رقم الطلب', 'العميل', 'نوع الشغل والخامة', 'القيمة الإجمالية', 'الحالة', 'تاريخ التسجيل'] as const;

export const STOCK_TEXT = {
  title: 'تنبيهات المخزون والخامات الحرجة',
  caption: 'خامات ومواد قاربت على النفاد وتحتاج إعادة شراء',
  store: 'المخزن ➔',
  empty: 'لا توجد خامات تحت حد الطلب — المخزون بحالة جيدة',
  remaining: 'المتبقي:',
  minimum: 'الحد الأدنى:',
} as const;

export const STOCK_TAGS = { out: 'نفد', critical: 'حرج', low: 'منخفض' } as const;

export const WITHDRAWALS_TEXT = {
  none: '0.00 جم',
  title: 'العزل المالي — سحوبات المالك الشخصية',
  explanation: 'تُخصم من الخزينة مباشرة ومستبعدة تماماً من مصروفات التشغيل لضمان صحة احتساب الأرباح الفعلية للورشة',
  total: 'إجمالي المسحوبات:',
} as const;

export const SETUP_TEXT = {
  title: 'خطوات تجهيز المحل',
  intro: 'أكمل هذه الخطوات قبل تسجيل أول طلب؛ تُعلَّم كل خطوة تلقائياً عند إتمامها.',
  progress: (done: number, all: number) => `تم ${done} من ${all}`,
  doneMark: ' (تمت)',
  todoMark: ' (لم تتم بعد)',
  items: {
    shop: { label: 'بيانات المحل', hint: 'العنوان وأرقام الهاتف التي تظهر على الإيصال', action: 'إدخال بيانات المحل' },
    cash: { label: 'رصيد الخزينة الافتتاحي', hint: 'سجّل النقدية الموجودة في الدرج كإضافة رأس مال', action: 'تسجيل الرصيد الافتتاحي' },
    products: { label: 'المنتجات وأسعارها', hint: 'منتج واحد على الأقل بسعر ومسار تشغيل', action: 'إضافة منتج' },
    materials: { label: 'الخامات وحدود الطلب', hint: 'خامة واحدة على الأقل بحد أدنى للتنبيه', action: 'إضافة خامة' },
    staff: { label: 'حسابات الموظفين', hint: 'حساب لكل كاشير أو عامل أو مصمم', action: 'إضافة مستخدم' },
  },
} as const;

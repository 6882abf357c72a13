import { lazy, Suspense } from 'react';
import { FactoryIcon, TrendingUpIcon } from '../ui/icons';
import { CardHeading } from './CardHeading';
import { DEMO_TAG, type SalesPoint, type StagePoint } from './summary';

let chartsModule: Promise<typeof import('./charts')> | null = null;

/** Starts fetching the charting module; the dashboard calls it while its reads are on the way. */
export function preloadCharts(): Promise<typeof import('./charts')> {
  chartsModule ??= import('./charts').catch((error: unknown) => {
    chartsModule = null; // a failed fetch may be tried again when the dashboard opens next
    throw error;
  });
  return chartsModule;
}

const SalesTrendChart = lazy(() => preloadCharts().then((module) => ({ default: module.SalesTrendChart })));
const ProductionStagesChart = lazy(() => preloadCharts().then((module) => ({ default: module.ProductionStagesChart })));

function ChartPlaceholder() {
  return <div className="h-64 animate-pulse rounded-xl bg-slate-50" aria-hidden="true" />;
}

export function SalesTrendCard({ points, live }: { points: SalesPoint[]; live: boolean }) {
  return (
    <section className="erp-card p-6" data-testid="sales-trend">
      <CardHeading
        icon={TrendingUpIcon}
        iconClass="text-blue-600"
        title="حركة المبيعات خلال آخر ٧ أيام"
        caption="إجمالي الإيرادات اليومية بالجنيه المصري"
        aside={<span className="badge badge-success">{live ? 'بيانات حقيقية' : 'بيانات تجريبية'}</span>}
      />
      <div className="h-64">
        <Suspense fallback={<ChartPlaceholder />}>
          <SalesTrendChart points={points} />
        </Suspense>
      </div>
    </section>
  );
}

export const PRODUCTION_STAGES: readonly StagePoint[] = [
  { stage: 'جديد / تجهيز', count: 6, color: '#38bdf8' },
  { stage: 'قص وطباعة', count: 9, color: '#3b82f6' },
  { stage: 'تجميع وتركيب', count: 5, color: '#f59e0b' },
  { stage: 'فحص وجودة', count: 4, color: '#8b5cf6' },
  { stage: 'جاهز للتسليم', count: 7, color: '#10b981' },
];

/** The workshop's open jobs by step: the shop's own when the summary carries them (`stages`), else the fixed figures, tagged. */
export function ProductionStagesCard({ stages = null }: { stages?: readonly StagePoint[] | null }) {
  const live = stages !== null;
  const open = live ? stages.reduce((sum, stage) => sum + stage.count, 0) : 0;
  return (
    <section className="erp-card p-6" data-testid="production-stages">
      <CardHeading
        icon={FactoryIcon}
        iconClass="text-indigo-600"
        title="توزيع مراحل الإنتاج الجارية بالورشة"
        caption="حالة تشغيل ماكينات الطباعة والقص والتجميع"
        aside={
          live ? (
            <span className="badge badge-info">{`${open.toLocaleString('ar-EG')} مهمة جارية في الورشة`}</span>
          ) : (
            <span className="flex gap-2">
              <span className="badge badge-warning">{DEMO_TAG}</span>
              <span className="badge badge-info">٣١ طلبية في الورشة</span>
            </span>
          )
        }
      />
      <div className="h-64">
        {live && stages.length === 0 ? (
          <p className="flex h-full items-center justify-center text-sm font-semibold text-slate-500">لا توجد أعمال جارية في الورشة الآن</p>
        ) : (
          <Suspense fallback={<ChartPlaceholder />}>
            <ProductionStagesChart stages={live ? stages : PRODUCTION_STAGES} />
          </Suspense>
        )}
      </div>
    </section>
  );
}

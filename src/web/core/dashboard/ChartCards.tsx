import { lazy, Suspense } from 'react';
import { FactoryIcon, TrendingUpIcon } from '../ui/icons';
import { CardHeading } from './CardHeading';
import { CHART_TEXT, DEMO_TAG } from './labels';
import { SAMPLE_STAGES } from './samples';
import type { SalesPoint, StagePoint } from './types';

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
        title={CHART_TEXT.salesTitle}
        caption={CHART_TEXT.salesCaption}
        aside={<span className="badge badge-success">{live ? CHART_TEXT.liveData : CHART_TEXT.sampleData}</span>}
      />
      <div className="h-64">
        <Suspense fallback={<ChartPlaceholder />}>
          <SalesTrendChart points={points} />
        </Suspense>
      </div>
    </section>
  );
}

/** The workshop's open jobs by step: the shop's own when the summary carries them (`stages`), else the fixed figures, tagged. */
export function ProductionStagesCard({ stages = null }: { stages?: readonly StagePoint[] | null }) {
  const live = stages !== null;
  const open = live ? stages.reduce((sum, stage) => sum + stage.count, 0) : 0;
  return (
    <section className="erp-card p-6" data-testid="production-stages">
      <CardHeading
        icon={FactoryIcon}
        iconClass="text-indigo-600"
        title={CHART_TEXT.stagesTitle}
        caption={CHART_TEXT.stagesCaption}
        aside={
          live ? (
            <span className="badge badge-info">{CHART_TEXT.openJobs(open)}</span>
          ) : (
            <span className="flex gap-2">
              <span className="badge badge-warning">{DEMO_TAG}</span>
              <span className="badge badge-info">{CHART_TEXT.sampleOpenJobs}</span>
            </span>
          )
        }
      />
      <div className="h-64">
        {live && stages.length === 0 ? (
          <p className="flex h-full items-center justify-center text-sm font-semibold text-slate-500">{CHART_TEXT.noJobs}</p>
        ) : (
          <Suspense fallback={<ChartPlaceholder />}>
            <ProductionStagesChart stages={live ? stages : SAMPLE_STAGES} />
          </Suspense>
        )}
      </div>
    </section>
  );
}

import type { JobCard } from './types';

export const RESTART_TEXT = {
  heading: 'بنود أُلغيت من الورشة وطلباتها تنتظر',
  cancelled: 'أُلغي هذا البند من الورشة؛ الطلب ينتظر إعادة تشغيله أو إلغاءه من شاشة الطلبات.',
  restart: 'إعادة التشغيل',
} as const;

export interface CancelledJobsProps {
  cards: JobCard[];
  /** Null for a role that may not start a job over: no button. */
  onRestart: ((card: JobCard) => void) | null;
}

/** Cancelled jobs of orders still open: why each order waits, and "إعادة التشغيل" to go on. */
export function CancelledJobs({ cards, onRestart }: CancelledJobsProps) {
  if (cards.length === 0) return null;
  return (
    <section className="space-y-3" aria-label={RESTART_TEXT.heading}>
      <h3 className="text-base font-black text-rose-800">{RESTART_TEXT.heading}</h3>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
        {cards.map((card) => (
          <article key={card.id} className="erp-card flex flex-col gap-2 border-r-4 !border-r-rose-500 p-4" data-testid="cancelled-job">
            <span className="font-mono text-sm font-black text-rose-700" dir="ltr">
              {card.orderNumber}
            </span>
            <h4 className="text-sm font-black text-slate-900">{card.itemDescription}</h4>
            <p className="text-xs text-rose-800">{RESTART_TEXT.cancelled}</p>
            {onRestart && (
              <button type="button" onClick={() => onRestart(card)} className="btn-primary self-start">
                {RESTART_TEXT.restart}
              </button>
            )}
          </article>
        ))}
      </div>
    </section>
  );
}

import { failureMessage, type FailureTexts } from '../api/failures';

export const RETRY_LABEL = 'إعادة المحاولة';

export interface LoadFailureProps {
  /** What could not be loaded, as a heading ("تعذر تحميل الطلبات"). */
  title: string;
  /** The failed request: an error or a direct request's result. */
  failure: unknown;
  /** The screen's own texts for this failure, when it has any. */
  texts?: FailureTexts;
  onRetry: () => void;
  /** A slim strip above data still shown, instead of a card in place of it. */
  compact?: boolean;
}

/**
 * A read that failed, said in Arabic with a retry button: a screen shows this
 * in place of data it does not have, so a failure never looks like an empty shop.
 */
export function LoadFailure({ title, failure, texts, onRetry, compact = false }: LoadFailureProps) {
  const message = failureMessage(failure, texts);
  const frame = compact
    ? 'flex flex-wrap items-center justify-between gap-3 rounded-xl border border-rose-200 bg-rose-50 px-4 py-3'
    : 'erp-card flex flex-col items-center gap-3 border-rose-200 p-10 text-center';
  return (
    <div className={frame} role="alert" data-testid="load-failure">
      <div className={compact ? 'text-sm text-rose-800' : 'space-y-1 text-rose-800'}>
        <p className={compact ? 'font-bold' : 'text-base font-black'}>
          <span aria-hidden="true">⚠️ </span>
          {title}
        </p>
        <p className="text-sm font-semibold">{message}</p>
      </div>
      <button type="button" className="btn-secondary" onClick={onRetry}>
        {RETRY_LABEL}
      </button>
    </div>
  );
}

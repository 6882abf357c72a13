import type { ReactNode } from 'react';
import { roleName } from '../../core/auth';
import { promiseOf, sizeAndQuantity, type PromiseState } from './boardOrder';
import { cardBadge, stepLabel, TEXT } from './labels';
import type { JobCard, ProductionJobStep } from './types';

export interface JobCardViewProps {
  card: JobCard;
  now: Date;
  compact: boolean;
  finishing: boolean;
  /** Whether the signed-in user may finish a step naming this role. */
  mayFinish: (requiredRole: string | null | undefined) => boolean;
  onFinish: (card: JobCard, step: ProductionJobStep) => void;
  /** Null for a role that may not cancel a job: no button. */
  onCancel: ((card: JobCard) => void) | null;
  /** The service's refusal of this card's last action, shown in the card. */
  error?: string;
  /** More buttons for the card's action area, after the cancel button. */
  actions?: ReactNode;
}

const PROMISE_TONE: Record<PromiseState['kind'], string> = {
  late: 'border-rose-300 bg-rose-50 text-rose-800',
  today: 'border-amber-300 bg-amber-50 text-amber-900',
  due: 'border-slate-200 bg-slate-50 text-slate-700',
  age: 'border-slate-200 bg-slate-50 text-slate-600',
  none: 'hidden',
};

function PromiseTag({ promise }: { promise: PromiseState }) {
  if (promise.kind === 'none') return null;
  const flag = promise.kind === 'late' ? TEXT.late : promise.kind === 'today' ? TEXT.today : null;
  return (
    <span
      className={`inline-flex shrink-0 items-center gap-1 rounded-md border px-2 py-0.5 text-xs font-bold ${PROMISE_TONE[promise.kind]}`}
      data-promise={promise.kind}
    >
      {flag && <strong className="font-black">{flag}</strong>}
      <span>{promise.kind === 'age' ? promise.text : `${TEXT.duePrefix}${promise.text}`}</span>
    </span>
  );
}

/** One job on the board: its order, customer, size, promise and steps, with the step in progress to finish. */
export function JobCardView({ card, now, compact, finishing, mayFinish, onFinish, onCancel, error, actions }: JobCardViewProps) {
  const steps = Array.isArray(card.steps) ? card.steps : [];
  const badge = cardBadge(card.productName, card.productType);
  const promise = promiseOf(card, now);
  const size = sizeAndQuantity(card);
  const edge = promise.kind === 'late' ? '!border-r-rose-600' : promise.kind === 'today' ? '!border-r-amber-500' : '!border-r-blue-600';
  return (
    <article
      className={`erp-card erp-card-hover flex flex-col border-r-4 ${edge} ${compact ? 'gap-1.5 p-3' : 'gap-3 p-5'}`}
      data-testid="job-card"
      data-late={promise.kind === 'late' ? 'true' : undefined}
    >
      <div className="flex items-start justify-between gap-2">
        <div className="flex min-w-0 flex-1 flex-wrap items-center gap-1.5">
          <span className="font-mono text-sm font-black text-blue-700" dir="ltr">
            {card.orderNumber}
          </span>
          <span className="badge badge-info max-w-full min-w-0 truncate" title={badge}>
            {badge}
          </span>
          <PromiseTag promise={promise} />
        </div>
        {(onCancel || actions) && (
          <div className="flex shrink-0 flex-wrap items-center gap-1.5" data-testid="card-actions">
            {onCancel && (
              <button
                type="button"
                title={TEXT.cancelTooltip}
                onClick={() => onCancel(card)}
                className="cursor-pointer rounded-lg border border-rose-200 bg-rose-50 px-2 py-0.5 text-xs font-bold text-rose-700 hover:bg-rose-100"
              >
                {TEXT.cancel}
              </button>
            )}
            {actions}
          </div>
        )}
      </div>

      <h3 className={`font-black text-slate-900 ${compact ? 'truncate text-sm' : 'text-base'}`} title={card.itemDescription}>
        {card.itemDescription}
      </h3>
      <p className="flex min-w-0 flex-wrap gap-x-3 text-xs font-semibold text-slate-600">
        {card.customerName && (
          <span className="truncate" data-testid="card-customer">
            {TEXT.customerPrefix}
            {card.customerName}
          </span>
        )}
        {size && <span dir="rtl">{size}</span>}
      </p>
      {!compact && (
        <p className="text-xs font-semibold text-slate-600">
          {TEXT.workflowPrefix}
          {card.workflow_name || TEXT.standardWorkflow}
        </p>
      )}

      <div className={compact ? '' : 'border-t border-slate-100 pt-3'}>
        {!compact && <h4 className="mb-2 text-xs font-bold text-slate-600">{TEXT.stepsHeading}</h4>}
        <ol className={compact ? 'flex flex-wrap gap-1' : 'space-y-2'}>
          {steps.map((step, index) => (
            <StepRow
              key={step.id ?? `${step.step_definition_id}-${index}`}
              step={step}
              compact={compact}
              inProgress={card.current_step_id != null && step.step_definition_id === card.current_step_id}
              allowed={mayFinish(step.required_role)}
              finishing={finishing}
              onFinish={() => onFinish(card, step)}
            />
          ))}
        </ol>
      </div>
      {error && (
        <p className="rounded-md border border-rose-200 bg-rose-50 px-2 py-1 text-xs font-bold text-rose-800" role="alert">
          {error}
        </p>
      )}
    </article>
  );
}

interface StepRowProps {
  step: ProductionJobStep;
  compact: boolean;
  inProgress: boolean;
  allowed: boolean;
  finishing: boolean;
  onFinish: () => void;
}

const STEP_TONE = {
  'in-progress': 'border-blue-200 bg-blue-50 text-blue-900',
  done: 'border-emerald-200 bg-emerald-50 text-emerald-900',
  pending: 'border-slate-200 bg-slate-50 text-slate-600',
} as const;

const CIRCLE_TONE = {
  'in-progress': 'bg-blue-600 text-white',
  done: 'bg-emerald-500 text-white',
  pending: 'bg-slate-200 text-slate-600',
} as const;

function StepRow({ step, compact, inProgress, allowed, finishing, onFinish }: StepRowProps) {
  const state = inProgress ? 'in-progress' : step.status === 'COMPLETED' ? 'done' : 'pending';
  const label = stepLabel(step.step_name);
  // In the compact layout only the step in progress spells out its name; the others are numbered dots with a tooltip.
  const wide = !compact || inProgress;
  return (
    <li
      className={`flex items-center gap-x-2 gap-y-1 rounded-lg border ${STEP_TONE[state]} ${
        compact ? (inProgress ? 'basis-full flex-wrap px-2 py-1' : 'px-1 py-0.5') : 'flex-wrap px-3 py-2'
      }`}
      data-step-state={state}
      title={wide ? undefined : label}
    >
      <span
        className={`flex shrink-0 items-center justify-center rounded-full text-xs font-black ${CIRCLE_TONE[state]} ${compact ? 'h-5 w-5' : 'h-6 w-6'}`}
      >
        {step.step_order}
      </span>
      {wide && <span className="min-w-0 flex-[1_1_6rem] truncate text-sm font-bold">{label}</span>}
      {inProgress &&
        (allowed ? (
          <button
            type="button"
            onClick={onFinish}
            disabled={finishing}
            className="ms-auto shrink-0 cursor-pointer whitespace-nowrap rounded-lg bg-blue-600 px-3 py-1 text-xs font-bold text-white hover:bg-blue-700 disabled:opacity-60"
          >
            {TEXT.finishStep}
          </button>
        ) : (
          <button
            type="button"
            disabled
            className="ms-auto shrink-0 cursor-not-allowed whitespace-nowrap rounded-lg border border-slate-300 bg-slate-100 px-3 py-1 text-xs font-bold text-slate-600"
          >
            {TEXT.waitingFor(roleName(step.required_role))}
          </button>
        ))}
    </li>
  );
}

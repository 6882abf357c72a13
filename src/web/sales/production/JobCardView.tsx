import { EXTRA_TEXT } from './ExtraMaterialDialog';
import { cardBadge, stepLabel, TEXT } from './labels';
import type { JobCard, ProductionJobStep } from './types';

export interface JobCardViewProps {
  card: JobCard;
  finishing: boolean;
  onFinish: (card: JobCard, step: ProductionJobStep) => void;
  /** Null for a role that may not cancel a job: no button. */
  onCancel: ((card: JobCard) => void) | null;
  /** "صرف خامة إضافية" on an open job. */
  onExtraMaterial?: ((card: JobCard) => void) | null;
}

/** One job on the board: its order, product, workflow and steps, the step in progress with its finish button. */
export function JobCardView({ card, finishing, onFinish, onCancel, onExtraMaterial = null }: JobCardViewProps) {
  const steps = Array.isArray(card.steps) ? card.steps : [];
  const badge = cardBadge(card.productName, card.productType);
  return (
    <article
      className="erp-card erp-card-hover flex flex-col gap-3 border-r-4 !border-r-blue-600 p-5 [content-visibility:auto] [contain-intrinsic-size:auto_22rem]"
      data-testid="job-card"
    >
      <div className="flex items-start justify-between gap-2">
        <div className="flex min-w-0 flex-1 flex-wrap items-center gap-2">
          <span className="font-mono text-sm font-black text-blue-700" dir="ltr">
            {card.orderNumber}
          </span>
          <span className="badge badge-info max-w-full min-w-0 truncate" title={badge}>
            {badge}
          </span>
        </div>
        {onExtraMaterial && (
          <button
            type="button"
            onClick={() => onExtraMaterial(card)}
            className="shrink-0 cursor-pointer rounded-lg border border-amber-200 bg-amber-50 px-2.5 py-1 text-xs font-bold text-amber-800 hover:bg-amber-100"
          >
            {EXTRA_TEXT.button}
          </button>
        )}
        {onCancel && (
          <button
            type="button"
            title={TEXT.cancelTooltip}
            onClick={() => onCancel(card)}
            className="shrink-0 cursor-pointer rounded-lg border border-rose-200 bg-rose-50 px-2.5 py-1 text-xs font-bold text-rose-700 hover:bg-rose-100"
          >
            {TEXT.cancel}
          </button>
        )}
      </div>

      <h3 className="text-base font-black text-slate-900">{card.itemDescription}</h3>
      <p className="text-xs font-semibold text-slate-600">
        {TEXT.workflowPrefix}
        {card.workflow_name || TEXT.standardWorkflow}
      </p>

      <div className="border-t border-slate-100 pt-3">
        <h4 className="mb-2 text-xs font-bold text-slate-600">{TEXT.stepsHeading}</h4>
        <ol className="space-y-2">
          {steps.map((step, index) => (
            <StepRow
              key={step.id ?? `${step.step_definition_id}-${index}`}
              step={step}
              inProgress={card.current_step_id != null && step.step_definition_id === card.current_step_id}
              finishing={finishing}
              onFinish={() => onFinish(card, step)}
            />
          ))}
        </ol>
      </div>
    </article>
  );
}

interface StepRowProps {
  step: ProductionJobStep;
  inProgress: boolean;
  finishing: boolean;
  onFinish: () => void;
}

function StepRow({ step, inProgress, finishing, onFinish }: StepRowProps) {
  const state = inProgress ? 'in-progress' : step.status === 'COMPLETED' ? 'done' : 'pending';
  const tone = {
    'in-progress': 'border-blue-200 bg-blue-50 text-blue-900',
    done: 'border-emerald-200 bg-emerald-50 text-emerald-900',
    pending: 'border-slate-200 bg-slate-50 text-slate-600',
  }[state];
  const circle = {
    'in-progress': 'bg-blue-600 text-white',
    done: 'bg-emerald-500 text-white',
    pending: 'bg-slate-200 text-slate-600',
  }[state];
  // On a narrow card the button drops below the label instead of squeezing it.
  return (
    <li className={`flex flex-wrap items-center gap-x-3 gap-y-2 rounded-lg border px-3 py-2 ${tone}`} data-step-state={state}>
      <span className={`flex h-6 w-6 shrink-0 items-center justify-center rounded-full text-xs font-black ${circle}`}>
        {step.step_order}
      </span>
      <span className="min-w-0 flex-[1_1_8rem] text-sm font-bold">{stepLabel(step.step_name)}</span>
      {inProgress && (
        <button
          type="button"
          onClick={onFinish}
          disabled={finishing}
          className="ms-auto shrink-0 cursor-pointer whitespace-nowrap rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-bold text-white hover:bg-blue-700 disabled:opacity-60"
        >
          {TEXT.finishStep}
        </button>
      )}
    </li>
  );
}

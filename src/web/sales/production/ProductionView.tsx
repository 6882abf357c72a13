import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { failureMessage, type DirectResult } from '../../core/api';
import { can, type SignedInUser } from '../../core/auth';
import { FormError, LoadFailure, LoadingCard, Modal, Notice, PageHeader } from '../../core/ui';
import { FinishedToggle, useHideFinished } from './FinishedToggle';
import { cardBadge, stepLabel } from './labels';
import { cancelJob, finishStep, loadBoard } from './productionApi';
import type { JobCard, ProductionJobStep } from './types';

export interface ProductionViewProps {
  token: string;
  user?: SignedInUser | null;
}

type DialogMessage = { kind: 'error'; text: string } | null;

const TEXT = {
  loading: 'جاري تحميل طلبيات الورشة ومراحل التشغيل...',
  title: 'ورشة الإنتاج ومراحل التشغيل',
  subtitle: 'تتبع وتحديث مراحل تصنيع عناصر الطلبيات داخل صالة الورشة (القص، التجميع، الفحص)',
  empty: 'لا توجد طلبيات قيد التجهيز في الورشة حالياً',
  workflowPrefix: 'مسار التشغيل: ',
  standardWorkflow: 'خط تصنيع قياسي',
  stepsHeading: 'مراحل التصنيع والمتابعة',
  finishStep: 'إنهاء المرحلة ➔',
  transitionFailed: 'فشل انتقال المرحلة: ',
  cancel: '🚫 إلغاء',
  cancelTooltip: 'إلغاء هذا الطلب من الورشة',
  cancelFailed: 'فشل إلغاء طلب الورشة',
  connectionError: 'حدث خطأ بالاتصال',
  loadFailed: 'تعذر تحميل لوحة الورشة',
  finishUnreachable: 'تعذر الاتصال بالخادم — لم يتم تسجيل انتهاء المرحلة، حاول مرة أخرى',
  cancelUnreachable: 'تعذر الاتصال بالخادم — لم يتم إلغاء الطلب، حاول مرة أخرى',
} as const;

/** The workshop floor: one card per production job, its steps, and the step in progress to finish. */
export function ProductionView({ token, user = null }: ProductionViewProps) {
  const [hideFinished, setHideFinished] = useHideFinished();
  const [cards, setCards] = useState<JobCard[]>([]);
  const [loading, setLoading] = useState(true);
  const [finishing, setFinishing] = useState(false);
  const [cancelOpen, setCancelOpen] = useState(false);
  const [cancelTarget, setCancelTarget] = useState<JobCard | null>(null);
  const [reason, setReason] = useState('');
  const [returnMaterials, setReturnMaterials] = useState(true);
  const [message, setMessage] = useState<DialogMessage>(null);
  const [cancelling, setCancelling] = useState(false);
  const [loadFailure, setLoadFailure] = useState<DirectResult | null>(null);
  const [loaded, setLoaded] = useState(false);
  const [boardNotice, setBoardNotice] = useState('');

  // The walk in progress; a newer load, a new token or leaving the section
  // stops it, so an overtaken walk neither sends more requests nor touches
  // the screen.
  const walk = useRef<AbortController | null>(null);

  const refresh = useCallback(async () => {
    walk.current?.abort();
    const controller = new AbortController();
    walk.current = controller;
    setLoading(true);
    const board = await loadBoard(token, controller.signal);
    if (controller.signal.aborted || board.kind === 'stopped') return;
    if (board.kind === 'ok') {
      setCards(board.cards);
      setLoaded(true);
      setLoadFailure(null);
    } else {
      setLoadFailure(board.failure);
    }
    setLoading(false);
  }, [token]);

  useEffect(() => {
    void refresh();
    return () => walk.current?.abort();
  }, [refresh]);

  async function handleFinish(card: JobCard, step: ProductionJobStep) {
    if (finishing) return;
    setFinishing(true);
    setBoardNotice('');
    try {
      const result = await finishStep(token, card.id, step.step_definition_id);
      if (result.kind === 'ok') {
        void refresh();
      } else if (result.kind === 'refused') {
        window.alert(TEXT.transitionFailed + (result.message ?? ''));
      } else {
        // The card stays as it was; the notice says the step was not recorded.
        console.error(
          '[ProductionView] Step transition failed:',
          result.kind === 'unreachable' ? result.error : `HTTP ${result.status}, answer is not JSON`,
        );
        setBoardNotice(failureMessage(result, { unreachable: TEXT.finishUnreachable }));
      }
    } finally {
      setFinishing(false);
    }
  }

  function openCancel(card: JobCard) {
    setCancelTarget(card);
    setReason('');
    setReturnMaterials(true);
    setCancelOpen(true);
  }

  async function handleCancelSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (!cancelTarget || cancelling) return;
    setCancelling(true);
    setMessage(null);
    try {
      const result = await cancelJob(token, cancelTarget.id, reason, returnMaterials);
      if (result.kind === 'ok') {
        setCancelOpen(false);
        setCancelTarget(null);
        setReason('');
        void refresh();
      } else if (result.kind === 'refused') {
        setMessage({ kind: 'error', text: result.message || TEXT.cancelFailed });
      } else {
        setMessage({ kind: 'error', text: failureMessage(result, { unreachable: TEXT.cancelUnreachable }) });
      }
    } finally {
      setCancelling(false);
    }
  }

  // Only the first load replaces the board: a reload after a step keeps the
  // cards (and so the worker's place) until the new ones arrive.
  if (loading && !loaded && !loadFailure) return <LoadingCard text={TEXT.loading} />;

  const shown = hideFinished ? cards.filter((card) => card.status !== 'COMPLETED') : cards;
  const mayCancel = can(user, 'cancelJob');

  const retry = () => void refresh();

  return (
    <div className="space-y-6">
      <PageHeader title={TEXT.title} subtitle={TEXT.subtitle}>
        <FinishedToggle checked={hideFinished} onChange={setHideFinished} hiddenCount={cards.length - shown.length} />
      </PageHeader>

      <Notice kind="error" message={boardNotice} onDismiss={() => setBoardNotice('')} />

      {loadFailure && <LoadFailure title={TEXT.loadFailed} failure={loadFailure} onRetry={retry} compact={loaded} />}

      {!loaded ? null : shown.length === 0 ? (
        <div className="erp-card p-12 text-center text-sm font-semibold text-slate-600">{TEXT.empty}</div>
      ) : (
        <div className="grid grid-cols-1 gap-5 md:grid-cols-2 xl:grid-cols-3">
          {shown.map((card) => (
            <JobCardView key={card.id} card={card} finishing={finishing} onFinish={handleFinish} onCancel={mayCancel ? openCancel : null} />
          ))}
        </div>
      )}

      <Modal
        open={cancelOpen}
        title={`إلغاء طلب الورشة (${cancelTarget?.orderNumber ?? ''})`}
        onClose={() => setCancelOpen(false)}
        size="md"
        accent="warning"
      >
        <form onSubmit={handleCancelSubmit} className="space-y-4">
          <div className="rounded-xl border border-amber-200 bg-amber-50 px-4 py-3 text-sm text-amber-900">
            <p className="font-bold">⚠️ تنبيه الخامات والمخزون:</p>
            <p className="mt-1">هذا الطلب تم صرف أو استهلاك خامات خاصة به أثناء مراحل التصنيع.</p>
          </div>

          <div>
            <label className="form-label" htmlFor="production-cancel-reason">
              سبب الإلغاء *
            </label>
            <input
              id="production-cancel-reason"
              className="form-input"
              required
              value={reason}
              onChange={(e) => setReason(e.target.value)}
              placeholder="مثال: تلف الخامة / تغيير مواصفات العميل"
            />
          </div>

          <fieldset>
            <legend className="form-label">ماذا تريد أن تفعل بالخامات المخصومة؟</legend>
            <div className="space-y-2">
              <label className="flex cursor-pointer items-center gap-3 rounded-lg border border-emerald-200 bg-emerald-50 px-3 py-2.5 text-sm font-bold text-emerald-800">
                <input
                  type="radio"
                  name="production-cancel-materials"
                  checked={returnMaterials}
                  onChange={() => setReturnMaterials(true)}
                  className="accent-emerald-600"
                />
                إرجاع الخامات للمخزون (Return to Stock)
              </label>
              <label className="flex cursor-pointer items-center gap-3 rounded-lg border border-rose-200 bg-rose-50 px-3 py-2.5 text-sm font-bold text-rose-800">
                <input
                  type="radio"
                  name="production-cancel-materials"
                  checked={!returnMaterials}
                  onChange={() => setReturnMaterials(false)}
                  className="accent-rose-600"
                />
                اعتبار الخامات فاقدًا / هالكًا (Scrap / Waste)
              </label>
            </div>
          </fieldset>

          <FormError variant="line" message={message && `⚠ ${message.text}`} />

          <div className="flex gap-3 pt-2">
            <button
              type="submit"
              disabled={cancelling}
              className="btn-primary flex-1 !bg-amber-500 hover:!bg-amber-600 disabled:opacity-60"
            >
              {cancelling ? 'جاري الإلغاء...' : 'تأكيد إلغاء الطلب'}
            </button>
            <button type="button" className="btn-secondary" onClick={() => setCancelOpen(false)}>
              تراجع
            </button>
          </div>
        </form>
      </Modal>
    </div>
  );
}

interface JobCardViewProps {
  card: JobCard;
  finishing: boolean;
  onFinish: (card: JobCard, step: ProductionJobStep) => void;
  /** Null for a role that may not cancel a job: no button. */
  onCancel: ((card: JobCard) => void) | null;
}

function JobCardView({ card, finishing, onFinish, onCancel }: JobCardViewProps) {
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

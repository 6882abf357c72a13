import { useCallback, useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import { can, mayFinishStep, readsWholeOrders, type SignedInUser } from '../../core/auth';
import { LoadFailure, LoadingCard, Notice, PageHeader } from '../../core/ui';
import { CheckChip, StepFilter, useCompactBoard } from './BoardControls';
import { filterCards, isLate, sortCards, stepNames } from './boardOrder';
import { CancelJobDialog } from './CancelJobDialog';
import { CancelledJobs } from './CancelledJobs';
import { ExtraMaterialButton, ExtraMaterialDialog } from './ExtraMaterialDialog';
import { restartJob } from './jobCostingApi';
import { FinishedToggle, useHideFinished } from './FinishedToggle';
import { JobCardView } from './JobCardView';
import { useReadyOrders } from './readyOrders';
import { WhatsAppButton } from '../whatsapp';
import { TEXT } from './labels';
import { cancelJob, failureMessage, finishStep, keptBoard, loadBoard, type DirectResult } from './productionApi';
import type { JobCard, ProductionJobStep } from './types';

export interface ProductionViewProps {
  token: string;
  user?: SignedInUser | null;
}

type DialogMessage = { kind: 'error'; text: string } | null;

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
  const [cardErrors, setCardErrors] = useState<Record<string, string>>({});
  const [compact, setCompact] = useCompactBoard();
  const [stepFilter, setStepFilter] = useState('');
  const [lateOnly, setLateOnly] = useState(false);
  const [now, setNow] = useState(() => new Date());
  const shownOnce = useRef(false);
  const [extraTarget, setExtraTarget] = useState<JobCard | null>(null);

  // The walk in progress; a newer load, a new token or leaving the section
  // stops it, so an overtaken walk neither sends more requests nor touches
  // the screen.
  const walk = useRef<AbortController | null>(null);

  const refresh = useCallback(async () => {
    walk.current?.abort();
    const controller = new AbortController();
    walk.current = controller;
    setLoading(true);
    // The board kept from the last visit shows at once; the service then says
    // whether it still holds (one 304) or sends the new one.
    const prior = await keptBoard();
    if (controller.signal.aborted) return;
    if (prior && !shownOnce.current) {
      setCards(prior.cards);
      setLoaded(true);
    }
    const board = await loadBoard(token, controller.signal, prior?.kept ?? null);
    if (controller.signal.aborted || board.kind === 'stopped') return;
    setNow(new Date());
    if (board.kind === 'ok' || board.kind === 'unchanged') {
      if (board.kind === 'ok') setCards(board.cards);
      else if (prior) setCards(prior.cards);
      shownOnce.current = true;
      setLoaded(true);
      setLoadFailure(null);
    } else {
      // A refused read (signed out, another role) shows nothing kept from before.
      if (board.failure.kind === 'refused' && !shownOnce.current) {
        setCards([]);
        setLoaded(false);
      }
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
    setCardErrors(({ [card.id]: _dropped, ...rest }) => rest);
    try {
      const result = await finishStep(token, card.id, step.step_definition_id);
      if (result.kind === 'ok') {
        void refresh();
      } else if (result.kind === 'refused') {
        // The refusal stays in the card it concerns, in the service's words.
        setCardErrors((errors) => ({ ...errors, [card.id]: TEXT.transitionFailed + (result.message ?? '') }));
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

  async function handleRestart(card: JobCard) {
    setBoardNotice('');
    const result = await restartJob(token, card.id);
    if (result.kind === 'ok') {
      void refresh();
    } else {
      setBoardNotice(failureMessage(result, { fallback: TEXT.restartFailed, unreachable: TEXT.restartUnreachable }));
    }
  }

  const sorted = useMemo(() => sortCards(cards.filter((card) => card.status !== 'CANCELLED')), [cards]);
  const shown = filterCards(sorted, { step: stepFilter, lateOnly, hideFinished }, now);
  const steps = stepNames(sorted);
  const lateCount = sorted.filter((card) => isLate(card, now)).length;
  const finishedCount = hideFinished ? sorted.filter((card) => card.status === 'COMPLETED').length : 0;
  const cancelled = cards.filter((card) => card.status === 'CANCELLED');
  const readyOrders = useReadyOrders(token, cards, readsWholeOrders(user));

  // Only the first load replaces the board: a reload after a step keeps the
  // cards (and so the worker's place) until the new ones arrive.
  if (loading && !loaded && !loadFailure) return <LoadingCard text={TEXT.loading} />;

  const mayCancel = can(user, 'cancelJob');
  const mayFinish = (role: string | null | undefined) => mayFinishStep(user, role);
  const retry = () => void refresh();

  return (
    <div className="space-y-4">
      <PageHeader title={TEXT.title} subtitle={compact ? undefined : TEXT.subtitle}>
        <div className="flex flex-wrap items-center gap-2">
          <StepFilter names={steps} value={stepFilter} onChange={setStepFilter} />
          <CheckChip label={TEXT.lateOnly} checked={lateOnly} onChange={setLateOnly} extra={lateCount > 0 ? `(${lateCount})` : undefined} />
          <FinishedToggle checked={hideFinished} onChange={setHideFinished} hiddenCount={finishedCount} />
          <CheckChip label={TEXT.compact} checked={compact} onChange={setCompact} />
          {loading && loaded && (
            <span className="text-xs font-semibold text-slate-500" role="status">
              {TEXT.refreshing}
            </span>
          )}
        </div>
      </PageHeader>

      <Notice kind="error" message={boardNotice} onDismiss={() => setBoardNotice('')} />

      {loadFailure && <LoadFailure title={TEXT.loadFailed} failure={loadFailure} onRetry={retry} compact={loaded} />}

      {!loaded ? null : shown.length === 0 ? (
        <div className="erp-card flex flex-col items-center gap-3 p-10 text-center" data-testid="board-empty">
          <p className="text-sm font-bold text-slate-700">{cards.length === 0 ? TEXT.empty : TEXT.filteredEmpty}</p>
          {cards.length === 0 ? (
            <p className="text-xs text-slate-500">{TEXT.emptyHint}</p>
          ) : (
            <button
              type="button"
              className="btn-secondary"
              onClick={() => {
                setStepFilter('');
                setLateOnly(false);
                setHideFinished(false);
              }}
            >
              {TEXT.clearFilters}
            </button>
          )}
        </div>
      ) : (
        <div className="@container">
          <div
            className={
              compact
                ? 'grid grid-cols-1 gap-3 @xl:grid-cols-2 @4xl:grid-cols-3 @7xl:grid-cols-4'
                : 'grid grid-cols-1 gap-5 @2xl:grid-cols-2 @5xl:grid-cols-3'
            }
          >
            {shown.map((card) => {
              const ready = card.orderId ? readyOrders.get(card.orderId) : undefined;
              return (
                <JobCardView
                  key={card.id}
                  card={card}
                  now={now}
                  compact={compact}
                  finishing={finishing}
                  mayFinish={mayFinish}
                  onFinish={handleFinish}
                  onCancel={mayCancel ? openCancel : null}
                  error={cardErrors[card.id] ?? ''}
                  actions={
                    <>
                      {ready && <WhatsAppButton order={ready} token={token} compact />}
                      <ExtraMaterialButton onClick={() => setExtraTarget(card)} />
                    </>
                  }
                />
              );
            })}
          </div>
        </div>
      )}

      {loaded && <CancelledJobs cards={cancelled} onRestart={mayCancel ? (target) => void handleRestart(target) : null} />}

      <ExtraMaterialDialog
        open={extraTarget !== null}
        token={token}
        jobId={extraTarget?.id ?? ''}
        orderNumber={extraTarget?.orderNumber ?? ''}
        onClose={() => setExtraTarget(null)}
        onRecorded={() => setBoardNotice('')}
      />

      <CancelJobDialog
        open={cancelOpen}
        orderNumber={cancelTarget?.orderNumber ?? ''}
        reason={reason}
        onReasonChange={setReason}
        returnMaterials={returnMaterials}
        onReturnMaterialsChange={setReturnMaterials}
        error={message?.text ?? ''}
        cancelling={cancelling}
        onSubmit={handleCancelSubmit}
        onClose={() => setCancelOpen(false)}
      />
    </div>
  );
}

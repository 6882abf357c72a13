import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { can, type SignedInUser } from '../../core/auth';
import { EmptyCard, LoadFailure, LoadingCard, Notice, PageHeader } from '../../core/ui';
import { CancelJobDialog } from './CancelJobDialog';
import { CancelledJobs } from './CancelledJobs';
import { ExtraMaterialDialog } from './ExtraMaterialDialog';
import { restartJob } from './jobCostingApi';
import { FinishedToggle, useHideFinished } from './FinishedToggle';
import { JobCardView } from './JobCardView';
import { TEXT } from './labels';
import { cancelJob, failureMessage, finishStep, loadBoard, type DirectResult } from './productionApi';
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

  async function handleRestart(card: JobCard) {
    setBoardNotice('');
    const result = await restartJob(token, card.id);
    if (result.kind === 'ok') {
      void refresh();
    } else {
      setBoardNotice(failureMessage(result, { fallback: TEXT.restartFailed, unreachable: TEXT.restartUnreachable }));
    }
  }

  // Only the first load replaces the board: a reload after a step keeps the
  // cards (and so the worker's place) until the new ones arrive.
  if (loading && !loaded && !loadFailure) return <LoadingCard text={TEXT.loading} />;

  const live = cards.filter((card) => card.status !== 'CANCELLED');
  const cancelled = cards.filter((card) => card.status === 'CANCELLED');
  const shown = hideFinished ? live.filter((card) => card.status !== 'COMPLETED') : live;
  const mayCancel = can(user, 'cancelJob');

  const retry = () => void refresh();

  return (
    <div className="space-y-6">
      <PageHeader title={TEXT.title} subtitle={TEXT.subtitle}>
        <FinishedToggle checked={hideFinished} onChange={setHideFinished} hiddenCount={live.length - shown.length} />
      </PageHeader>

      <Notice kind="error" message={boardNotice} onDismiss={() => setBoardNotice('')} />

      {loadFailure && <LoadFailure title={TEXT.loadFailed} failure={loadFailure} onRetry={retry} compact={loaded} />}

      {!loaded ? null : shown.length === 0 ? (
        <EmptyCard text={TEXT.empty} />
      ) : (
        <div className="grid grid-cols-1 gap-5 md:grid-cols-2 xl:grid-cols-3">
          {shown.map((card) => (
            <JobCardView
              key={card.id}
              card={card}
              finishing={finishing}
              onFinish={handleFinish}
              onCancel={mayCancel ? openCancel : null}
              onExtraMaterial={setExtraTarget}
            />
          ))}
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

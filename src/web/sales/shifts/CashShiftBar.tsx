import { useCallback, useEffect, useState } from 'react';
import { can, type SignedInUser } from '../../core/auth';
import { formatDateTime, Notice } from '../../core/ui';
import { syncEngine } from '../../core/sync';
import { AmountDialog } from './AmountDialog';
import { DrawerPayoutDialog } from './DrawerPayoutDialog';
import { holdsCash } from './drawers';
import { PastShiftsDialog } from './PastShiftsDialog';
import { ZReport } from './ZReport';
import { closeShift, openShift, readCurrentShift } from './shiftsApi';
import { PAYOUT_TEXT, SHIFT_TEXT } from './labels';
import type { CashShift } from './types';

/**
 * The counter's shift: open with the drawer's count, see what it should hold,
 * close with the count and print the Z report. A shop may work without
 * shifts; a service that has none (404) shows nothing here.
 */
export function CashShiftBar({ token, user = null, refreshKey }: { token: string; user?: SignedInUser | null; refreshKey?: unknown }) {
  const [shift, setShift] = useState<CashShift | null>(null);
  const [state, setState] = useState<'loading' | 'ready' | 'absent' | 'failed'>('loading');
  const [dialog, setDialog] = useState<'open' | 'close' | 'past' | 'payout' | null>(null);
  // Cash of queued orders is in the drawer but not yet in the shift's figures: said before counting.
  const [queuedCash, setQueuedCash] = useState(false);
  const [done, setDone] = useState('');
  const [report, setReport] = useState<CashShift | null>(null);

  const load = useCallback(async () => {
    const answer = await readCurrentShift(token);
    if (answer.kind === 'ok') {
      setShift(answer.data && typeof answer.data === 'object' ? answer.data : null);
      setState('ready');
    } else if ((answer.kind === 'refused' || answer.kind === 'not-json') && answer.status === 404) {
      setState('absent');
    } else {
      setState('failed');
    }
  }, [token]);

  useEffect(() => {
    void load();
  }, [load, refreshKey]);

  async function startClose() {
    const queue = await syncEngine.getPendingQueue().catch(() => []);
    setQueuedCash(queue.some(holdsCash));
    setDialog('close');
  }

  if (state === 'absent' || state === 'loading') return null;
  const leads = can(user, 'viewShifts');

  return (
    <section className="erp-card flex flex-wrap items-center justify-between gap-3 p-4" aria-label="الوردية">
      {state === 'failed' ? (
        <p className="text-sm font-bold text-amber-700">⚠ {SHIFT_TEXT.loadFailed}</p>
      ) : shift ? (
        <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-sm">
          <span className="badge badge-success">{SHIFT_TEXT.opened(shift.number)}</span>
          <span className="text-slate-600">
            {SHIFT_TEXT.since} {formatDateTime(shift.openedAt)}
          </span>
          <span className="font-bold">
            {SHIFT_TEXT.expectedNow} <span data-testid="shift-expected">{shift.expectedCashEgp}</span>
          </span>
        </div>
      ) : (
        <p className="text-sm font-semibold text-slate-600">{SHIFT_TEXT.none}</p>
      )}
      <div className="flex flex-wrap gap-2">
        {state === 'ready' && !shift && (
          <button type="button" className="btn-primary" onClick={() => setDialog('open')}>
            {SHIFT_TEXT.open}
          </button>
        )}
        {shift && (
          <button type="button" className="btn-secondary" onClick={() => setDialog('payout')}>
            {SHIFT_TEXT.payout}
          </button>
        )}
        {shift && (
          <button type="button" className="btn-primary" onClick={() => void startClose()}>
            {SHIFT_TEXT.close}
          </button>
        )}
        {leads && (
          <button type="button" className="btn-secondary" onClick={() => setDialog('past')}>
            {SHIFT_TEXT.past}
          </button>
        )}
      </div>

      <AmountDialog
        open={dialog === 'open'}
        title={SHIFT_TEXT.openTitle}
        amountLabel={SHIFT_TEXT.openingCash}
        hint={SHIFT_TEXT.openingHint}
        submitLabel={SHIFT_TEXT.openConfirm}
        refusedText={SHIFT_TEXT.openRefused}
        keyPrefix="SHIFT-OPEN"
        send={(amount, _note, idempotencyKey) => openShift(token, { openingCash: amount, idempotencyKey })}
        onDone={(opened) => {
          setDialog(null);
          setShift(opened);
        }}
        onClose={() => setDialog(null)}
      />
      {shift && (
        <AmountDialog
          open={dialog === 'close'}
          title={SHIFT_TEXT.closeTitle(shift.number)}
          amountLabel={SHIFT_TEXT.countedCash}
          withNote
          warning={queuedCash ? `${SHIFT_TEXT.queuedCash}. ${SHIFT_TEXT.queuedCashHint}` : undefined}
          submitLabel={SHIFT_TEXT.closeConfirm}
          refusedText={SHIFT_TEXT.closeRefused}
          keyPrefix="SHIFT-CLOSE"
          send={(amount, note, idempotencyKey) => closeShift(token, shift.id, { countedCash: amount, note, idempotencyKey })}
          onDone={(closed) => {
            setDialog(null);
            setShift(null);
            setReport(closed);
          }}
          onClose={() => setDialog(null)}
        />
      )}
      {done && (
        <div className="w-full">
          <Notice kind="success" message={done} onDismiss={() => setDone('')} />
        </div>
      )}
      <DrawerPayoutDialog
        open={dialog === 'payout'}
        token={token}
        onDone={(amountEgp) => {
          setDialog(null);
          setDone(PAYOUT_TEXT.done(amountEgp));
          void load();
        }}
        onClose={() => setDialog(null)}
      />
      {leads && <PastShiftsDialog token={token} open={dialog === 'past'} onClose={() => setDialog(null)} onReport={setReport} />}
      {report && <ZReport shift={report} onClose={() => setReport(null)} />}
    </section>
  );
}

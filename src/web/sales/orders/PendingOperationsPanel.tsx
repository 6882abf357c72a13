import { useCallback, useEffect, useState } from 'react';
import { syncEngine, type PendingOperation } from '../../core/sync';
import { formatDateTime, Modal } from '../../core/ui';
import type { Customer } from '../customers/types';
import { OrderEntryForm } from './OrderEntryForm';
import type { CatalogueProduct } from './types';
import { readCustomers, readProducts } from './ordersApi';
import { areaPricingOf } from './lineTotals';
import { rowOf, type QueuedOrderRow } from './queuedOrders';
import { PENDING_TEXT, QUEUED_TEXT } from './labels';

/** How the confirmation names an order that has no number yet. */
export function orderTitle(row: QueuedOrderRow): string {
  return `${row.isOrder ? QUEUED_TEXT.order : QUEUED_TEXT.otherOperation} — ${row.customerName} — ${row.total}`;
}

export interface PendingOperationsPanelProps {
  token: string;
  onClose: () => void;
}

/** The outbox in the user's hands: what waits, what the service refused and why, and what to do about it. */
export function PendingOperationsPanel({ token, onClose }: PendingOperationsPanelProps) {
  const [pending, setPending] = useState<PendingOperation[]>([]);
  const [customers, setCustomers] = useState<Customer[]>([]);
  const [products, setProducts] = useState<CatalogueProduct[]>([]);
  const [sending, setSending] = useState(false);
  const [editing, setEditing] = useState<PendingOperation | null>(null);
  const [confirming, setConfirming] = useState<QueuedOrderRow | null>(null);
  const [notice, setNotice] = useState('');
  const [failure, setFailure] = useState('');

  const reload = useCallback(async () => setPending(await syncEngine.getPendingOperations()), []);

  // Every state the engine reports (a pass ended, an operation queued) may change the list.
  useEffect(() => syncEngine.subscribe(() => void reload()), [reload]);

  useEffect(() => {
    // Names and the entry form's choices: fresh when the service answers, else the cached copies.
    void readCustomers(token)
      .then((answer) => setCustomers(answer.data?.items ?? []))
      .catch(() => setCustomers([]));
    void readProducts(token)
      .then((answer) => setProducts(Array.isArray(answer.data) ? answer.data : []))
      .catch(() => setProducts([]));
  }, [token]);

  async function sendNow() {
    setSending(true);
    setNotice('');
    setFailure('');
    try {
      await syncEngine.syncNow();
      await reload();
      // A pass that could not reach the service ends offline or in error: say so, the operations stay.
      const status = syncEngine.getStatus();
      if (status === 'OFFLINE' || status === 'SYNC_ERROR') setFailure(PENDING_TEXT.unreachable);
    } finally {
      setSending(false);
    }
  }

  async function discard(row: QueuedOrderRow) {
    setConfirming(null);
    await syncEngine.discardMutation(row.operationId);
    await reload();
    setNotice(PENDING_TEXT.discarded);
  }

  const byArea = areaPricingOf(products);
  const rows = pending.map((item) => rowOf(item, customers, byArea));

  return (
    <>
      <Modal open={editing === null} title={PENDING_TEXT.title} onClose={onClose} size="xl">
        <div className="space-y-4">
          <div className="flex flex-wrap items-center justify-between gap-3">
            <p className="text-sm text-slate-600">{PENDING_TEXT.intro}</p>
            <button type="button" className="btn-primary" onClick={() => void sendNow()} disabled={sending || rows.length === 0}>
              {sending ? PENDING_TEXT.sending : PENDING_TEXT.sendNow}
            </button>
          </div>

          {notice && (
            <p
              className="rounded-lg border border-emerald-200 bg-emerald-50 px-3 py-2 text-sm font-semibold text-emerald-800"
              role="status"
            >
              {notice}
            </p>
          )}

          {failure && (
            <p className="rounded-lg border border-rose-200 bg-rose-50 px-3 py-2 text-sm font-bold text-rose-800" role="alert">
              {failure}
            </p>
          )}

          {confirming && (
            <div
              className="space-y-3 rounded-xl border border-red-200 bg-red-50 p-4"
              role="alertdialog"
              aria-label={PENDING_TEXT.confirmTitle}
            >
              <p className="text-sm font-black text-red-800">{PENDING_TEXT.confirmTitle}</p>
              <p className="text-sm text-red-900">
                {PENDING_TEXT.confirmQuestion(orderTitle(confirming))}
                {PENDING_TEXT.confirmTail}
              </p>
              <div className="flex gap-3">
                <button type="button" className="btn-danger" onClick={() => void discard(confirming)}>
                  {PENDING_TEXT.discard}
                </button>
                <button type="button" className="btn-secondary" onClick={() => setConfirming(null)}>
                  {PENDING_TEXT.keep}
                </button>
              </div>
            </div>
          )}

          {rows.length === 0 ? (
            <p className="rounded-xl border border-dashed border-slate-200 p-8 text-center text-sm text-slate-500">{PENDING_TEXT.empty}</p>
          ) : (
            <ul className="space-y-3">
              {rows.map((row, index) => (
                <PendingRow
                  key={row.operationId}
                  row={row}
                  onEdit={() => setEditing(pending[index] ?? null)}
                  onDiscard={() => setConfirming(row)}
                />
              ))}
            </ul>
          )}
        </div>
      </Modal>

      <OrderEntryForm
        open={editing !== null}
        token={token}
        customers={customers}
        products={products}
        queued={editing ? { operationId: editing.operation.operationId, payload: editing.operation.payload } : null}
        onClose={() => setEditing(null)}
        onSaved={() => {
          setEditing(null);
          setNotice(PENDING_TEXT.edited);
          void reload();
        }}
      />
    </>
  );
}

function PendingRow({ row, onEdit, onDiscard }: { row: QueuedOrderRow; onEdit: () => void; onDiscard: () => void }) {
  return (
    <li
      className={`rounded-xl border p-4 ${row.refused ? 'border-rose-200 bg-rose-50/60' : 'border-slate-200 bg-white'}`}
      data-testid="pending-operation"
      data-state={row.refused ? 'refused' : 'waiting'}
    >
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0 space-y-1">
          <p className="text-sm font-black text-slate-900">
            {row.isOrder ? QUEUED_TEXT.order : QUEUED_TEXT.otherOperation}
            {' — '}
            {row.customerName}
          </p>
          <p className="text-sm font-bold text-slate-700" dir="auto">
            {row.total}
          </p>
          {row.deposit && (
            <p className="text-sm font-semibold text-emerald-700" data-testid="pending-deposit">
              {PENDING_TEXT.deposit}
              {row.deposit}
            </p>
          )}
          <p className="text-xs text-slate-500">
            {PENDING_TEXT.queuedAt}
            {formatDateTime(row.queuedAt)}
          </p>
        </div>
        <span className={`badge ${row.refused ? 'badge-danger' : 'badge-warning'}`}>
          {row.refused ? PENDING_TEXT.refused : PENDING_TEXT.waiting}
        </span>
      </div>
      {(row.message || row.lastPushAt) && (
        <div className="mt-2 text-xs text-rose-800">
          {row.message && (
            <p className="text-sm font-bold" data-testid="service-message">
              {row.message}
            </p>
          )}
          {row.lastPushAt && (
            <p className="text-slate-500">
              {PENDING_TEXT.lastTry}
              {formatDateTime(row.lastPushAt)}
            </p>
          )}
        </div>
      )}
      <div className="mt-3 flex flex-wrap gap-2">
        {row.isOrder && (
          <button type="button" className="btn-secondary !px-3 !py-1.5 text-xs" onClick={onEdit}>
            {PENDING_TEXT.edit}
          </button>
        )}
        <button
          type="button"
          className="cursor-pointer rounded-lg border border-red-200 bg-red-50 px-3 py-1.5 text-xs font-bold text-red-700 hover:bg-red-100"
          onClick={onDiscard}
        >
          {PENDING_TEXT.discard}
        </button>
      </div>
    </li>
  );
}

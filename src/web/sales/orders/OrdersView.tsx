import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { can, type SignedInUser } from '../../core/auth';
import { syncEngine, type PendingOperation } from '../../core/sync';
import {
  LoadFailure,
  Notice,
  OfflineBanner,
  PageHeader,
  PlusIcon,
  StatusBadge,
  formatDateLong,
  formatDueShort,
  formatPiastres,
} from '../../core/ui';
import type { Customer } from '../customers/types';
import { CollectPaymentDialog } from './CollectPaymentDialog';
import { deliverOrder } from './counterActions';
import { CounterRowActions, ManageRowActions, type CounterAction } from './CounterRowActions';
import { areaPricingOf } from './lineTotals';
import { queuedOrderRows } from './queuedOrderRows';
import { refundParts, useCollectedByMethod } from './refund';
import { CancelOrderDialog, DeleteOrderDialog } from './OrderDialogs';
import { OrderEntryForm } from './OrderEntryForm';
import { OrderSearch } from './OrderSearch';
import { filterOrders, indexOrders } from './orderSearch';
import type { CatalogueProduct, Order, OrderDetail, StatusFilter } from './types';
import { cancelOrder, deleteOrder, dropCachedOrders, readCustomers, readOrders, readProducts, type DirectResult } from './ordersApi';
import { OrderReceipt } from './receipt';
import { PeriodExport } from '../../core/export';
import { CashShiftBar, DrawerSelect } from '../shifts';
import { WhatsAppButton } from '../whatsapp';
import { ordersTable } from './ordersExport';
import { COUNTER_TEXT, DELETE_WORD, ORDER_DIALOG_TEXT, ORDERS_COLUMNS, ORDERS_TEXT, QUEUED_ROW_TEXT } from './labels';

/** Rows drawn at once: a long match list grows on request, so a keystroke never redraws hundreds. */
const ROWS_PER_PAGE = 25;

/** The message a refused or failed cancel/delete shows in its dialog. */
function failureText(answer: Exclude<DirectResult, { kind: 'ok' }>, fallback: string): string {
  if (answer.kind === 'refused') return answer.message || fallback;
  return ORDERS_TEXT.connection;
}

/** The sales register: every order with its amounts, cancel and delete, and the order entry form. */
export interface OrdersViewProps {
  token: string;
  user?: SignedInUser | null;
  /** Raised (counted up) each time a new order is asked for from outside the screen: the entry form opens. */
  newOrderRequest?: number;
}

export function OrdersView({ token, user = null, newOrderRequest = 0 }: OrdersViewProps) {
  const [orders, setOrders] = useState<Order[]>([]);
  const [customers, setCustomers] = useState<Customer[]>([]);
  const [products, setProducts] = useState<CatalogueProduct[]>([]);
  const [loading, setLoading] = useState(true);
  const [offline, setOffline] = useState(false);
  const [entryOpen, setEntryOpen] = useState(false);
  const [cancelTarget, setCancelTarget] = useState<Order | null>(null);
  const [cancelOpen, setCancelOpen] = useState(false);
  const [returnMaterials, setReturnMaterials] = useState(true);
  const [keepPaid, setKeepPaid] = useState(false);
  // The drawer refunded cash comes out of.
  const [cancelDrawer, setCancelDrawer] = useState('');
  const [reason, setReason] = useState('');
  const [deleteTarget, setDeleteTarget] = useState<Order | null>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [word, setWord] = useState('');
  const [dialogError, setDialogError] = useState('');
  const [notice, setNotice] = useState('');
  const [loadFailure, setLoadFailure] = useState<unknown>(null);
  const [loaded, setLoaded] = useState(false);
  const [productsMissing, setProductsMissing] = useState(false);
  const [query, setQuery] = useState('');
  const [statusFilter, setStatusFilter] = useState<StatusFilter>('ALL');
  const [rowLimit, setRowLimit] = useState(ROWS_PER_PAGE);
  const [collectTarget, setCollectTarget] = useState<Order | null>(null);
  /** "تسليم" on an order that owes money: the collect dialog collects, then delivers. */
  const [collectThenDeliver, setCollectThenDeliver] = useState(false);
  const [receiptOrderId, setReceiptOrderId] = useState<string | null>(null);
  const [receiptDraft, setReceiptDraft] = useState<OrderDetail | null>(null);
  const [pending, setPending] = useState<PendingOperation[]>([]);
  /** The order just saved, whose receipt the save notice offers while it shows. */
  const [savedReceipt, setSavedReceipt] = useState<{ orderId: string; notice: string } | null>(null);
  const [deliveringId, setDeliveringId] = useState<string | null>(null);
  const [unsupported, setUnsupported] = useState<ReadonlySet<CounterAction>>(new Set());
  const [failureNotice, setFailureNotice] = useState('');

  const byArea = useMemo(() => areaPricingOf(products), [products]);
  const collectedOnCancel = useCollectedByMethod(token, cancelTarget);
  const cancelRefund = useMemo(() => (cancelTarget ? refundParts(cancelTarget, collectedOnCancel) : []), [cancelTarget, collectedOnCancel]);
  const cashierName = user?.full_name || user?.username || null;
  // Orders still in the outbox come first, marked, until the push delivers them.
  const rows = useMemo(
    () => [...queuedOrderRows(pending, customers, byArea, cashierName), ...orders],
    [pending, customers, byArea, cashierName, orders],
  );
  const balances = useMemo(() => balancesOf(orders), [orders]);
  const index = useMemo(() => indexOrders(rows), [rows]);
  const matching = useMemo(() => filterOrders(index, query, statusFilter), [index, query, statusFilter]);

  // Each list stands on its own: a list that cannot be had (no answer and no
  // cached copy) leaves the others, so the orders and customers show from
  // their caches even when the products were never cached.
  const loadAll = useCallback(async () => {
    setLoading(true);
    const [orderList, customerList, productList] = await Promise.allSettled([readOrders(token), readCustomers(token), readProducts(token)]);
    for (const result of [orderList, customerList, productList]) {
      if (result.status === 'rejected') console.error('[OrdersView] Load error:', result.reason);
    }
    if (orderList.status === 'fulfilled') {
      if (orderList.value.data) setOrders(orderList.value.data.items ?? []);
      setLoaded(true);
      setLoadFailure(null);
    } else {
      setLoadFailure(orderList.reason);
    }
    if (customerList.status === 'fulfilled' && customerList.value.data) setCustomers(customerList.value.data.items ?? []);
    if (productList.status === 'fulfilled' && productList.value.data) {
      setProducts(Array.isArray(productList.value.data) ? productList.value.data : []);
    }
    setProductsMissing(productList.status === 'rejected');
    setOffline([orderList, customerList, productList].some((result) => result.status === 'fulfilled' && result.value._isOfflineCache));
    setPending(await readPending());
    setLoading(false);
  }, [token]);

  useEffect(() => {
    void loadAll();
  }, [loadAll]);

  // The outbox as the sync engine reports it: a queued order shows at once; when a
  // push delivers one (the count drops) or the service answers again while the
  // list came from the cache, the list is read anew and the real row takes its place.
  const offlineRef = useRef(offline);
  useLayoutEffect(() => {
    offlineRef.current = offline;
  });
  useEffect(() => {
    let lastCount: number | null = null;
    return syncEngine.subscribe((state) => {
      const delivered = lastCount !== null && state.pendingCount < lastCount;
      const back = state.status === 'ONLINE' && offlineRef.current;
      lastCount = state.pendingCount;
      if (delivered || back) void loadAll();
      else void readPending().then(setPending);
    });
  }, [loadAll]);

  useEffect(() => {
    if (newOrderRequest > 0) setEntryOpen(true);
  }, [newOrderRequest]);

  async function reloadAfterChange() {
    await dropCachedOrders();
    await loadAll();
  }

  const chooseForCancel = useCallback((order: Order) => {
    setCancelTarget(order);
    setReason('');
    setReturnMaterials(true);
    setKeepPaid(false);
    setCancelOpen(true);
  }, []);

  const chooseForDelete = useCallback((order: Order) => {
    setDeleteTarget(order);
    setWord('');
    setDeleteOpen(true);
  }, []);

  async function submitCancel() {
    if (!cancelTarget) return;
    if (!reason.trim()) {
      setDialogError(ORDERS_TEXT.reasonMissing);
      return;
    }
    setDialogError('');
    const answer = await cancelOrder(token, cancelTarget.id, reason, returnMaterials, keepPaid, keepPaid ? undefined : cancelDrawer);
    if (answer.kind !== 'ok') {
      setDialogError(failureText(answer, ORDERS_TEXT.cancelRefused));
      return;
    }
    setNotice(ORDERS_TEXT.cancelled(cancelTarget.order_number));
    setCancelOpen(false);
    setCancelTarget(null);
    setReason('');
    await reloadAfterChange();
  }

  async function submitDelete() {
    if (!deleteTarget) return;
    if (word.trim() !== DELETE_WORD) {
      setDialogError(ORDERS_TEXT.wordMismatch);
      return;
    }
    setDialogError('');
    const answer = await deleteOrder(token, deleteTarget.id);
    if (answer.kind !== 'ok') {
      setDialogError(failureText(answer, ORDERS_TEXT.deleteRefused));
      return;
    }
    setNotice(`✓ ${answer.data?.message || ORDERS_TEXT.deletedDefault}`);
    setDeleteOpen(false);
    setDeleteTarget(null);
    setWord('');
    await reloadAfterChange();
  }

  function markUnsupported(action: CounterAction) {
    setUnsupported((current) => new Set(current).add(action));
    setFailureNotice(COUNTER_TEXT.unsupported);
  }

  async function handleDelivered(order: Order) {
    setCollectTarget(null);
    setNotice(ORDERS_TEXT.delivered(order.order_number));
    await reloadAfterChange();
  }

  async function handleCollected(order: Order, collected: string) {
    setCollectTarget(null);
    setNotice(ORDERS_TEXT.collected(collected, order.order_number));
    await reloadAfterChange();
  }

  async function deliver(order: Order) {
    if (deliveringId) return;
    // Money still owed: collect it first ("تحصيل وتسليم"); only a lead may hand over owing, and must confirm the amount.
    if (order.remaining_amount_piastres > 0) {
      setCollectThenDeliver(true);
      setCollectTarget(order);
      return;
    }
    setDeliveringId(order.id);
    setFailureNotice('');
    const outcome = await deliverOrder(token, order.id);
    setDeliveringId(null);
    if (outcome.kind === 'unsupported') {
      markUnsupported('deliver');
      return;
    }
    if (outcome.kind === 'failed') {
      setFailureNotice(outcome.message);
      return;
    }
    setNotice(ORDERS_TEXT.delivered(order.order_number));
    await reloadAfterChange();
  }

  // Stable for the memoised rows: they redraw when the offered actions change, not on every keystroke.
  const deliverLatest = useRef(deliver);
  useLayoutEffect(() => {
    deliverLatest.current = deliver;
  });
  const counterActions = useCallback(
    (order: Order) => (
      <>
        <CounterRowActions
          order={order}
          unsupported={unsupported}
          delivering={deliveringId === order.id}
          onCollect={(target) => {
            setCollectThenDeliver(false);
            setCollectTarget(target);
          }}
          onDeliver={(target) => void deliverLatest.current(target)}
          onReceipt={(target) => (target.queued ? setReceiptDraft(target.queued.detail) : setReceiptOrderId(target.id))}
        />
        {order.status === 'READY' && !order.queued && <WhatsAppButton order={order} token={token} compact />}
      </>
    ),
    [unsupported, deliveringId, token],
  );

  function search(change: () => void) {
    change();
    setRowLimit(ROWS_PER_PAGE);
  }

  function handleSaved(orderNumber: string | null, orderId?: string) {
    setEntryOpen(false);
    const text = ORDERS_TEXT.saved(orderNumber);
    setNotice(text);
    setSavedReceipt(orderId ? { orderId, notice: text } : null);
    void loadAll();
  }

  return (
    <div className="space-y-6">
      <PageHeader
        title={ORDERS_TEXT.title}
        subtitle={ORDERS_TEXT.subtitle}
        actionLabel={ORDERS_TEXT.newOrder}
        actionIcon={PlusIcon}
        actionTitle={`${ORDERS_TEXT.newOrder} (${ORDERS_TEXT.shortcut})`}
        actionShortcut={ORDERS_TEXT.shortcut}
        onAction={() => setEntryOpen(true)}
      />

      <CashShiftBar token={token} user={user} refreshKey={orders} />

      {offline && <OfflineBanner text={ORDERS_TEXT.offline} />}

      <Notice kind="success" message={notice} onDismiss={() => setNotice('')} />
      {savedReceipt && savedReceipt.notice === notice && (
        <div className="flex justify-end">
          <button type="button" className="btn-secondary" onClick={() => setReceiptOrderId(savedReceipt.orderId)}>
            {COUNTER_TEXT.receipt}
          </button>
        </div>
      )}
      <Notice kind="error" message={failureNotice} onDismiss={() => setFailureNotice('')} />

      {loadFailure !== null && (
        <LoadFailure title={ORDERS_TEXT.loadFailed} failure={loadFailure} onRetry={() => void loadAll()} compact={loaded} />
      )}

      {(loading || loaded) && (
        <div className="erp-card overflow-x-auto" tabIndex={0} role="region" aria-label={ORDERS_TEXT.table}>
          {loading ? (
            <p className="p-10 text-center text-sm font-semibold text-slate-500">{ORDERS_TEXT.loading}</p>
          ) : rows.length === 0 ? (
            <p className="p-10 text-center text-sm font-semibold text-slate-500">{ORDERS_TEXT.empty}</p>
          ) : (
            <>
              <div className="flex justify-end border-b border-slate-100 p-3">
                <PeriodExport build={(from, to) => ordersTable(orders, from, to)} />
              </div>
              <OrderSearch
                query={query}
                status={statusFilter}
                shown={matching.length}
                total={rows.length}
                onQueryChange={(text) => search(() => setQuery(text))}
                onStatusChange={(status) => search(() => setStatusFilter(status))}
              />
              {matching.length === 0 ? (
                <p className="p-10 text-center text-sm font-semibold text-slate-500">{ORDERS_TEXT.noMatch}</p>
              ) : (
                <OrdersTable
                  orders={matching.slice(0, rowLimit)}
                  onCancel={chooseForCancel}
                  onDelete={can(user, 'deleteOrder') ? chooseForDelete : null}
                  counterActions={counterActions}
                />
              )}
              {matching.length > rowLimit && (
                <div className="border-t border-slate-100 p-3 text-center">
                  <button type="button" className="btn-secondary" onClick={() => setRowLimit((limit) => limit + ROWS_PER_PAGE)}>
                    {`${ORDERS_TEXT.showMore} (${matching.length - rowLimit})`}
                  </button>
                </div>
              )}
            </>
          )}
        </div>
      )}

      <CollectPaymentDialog
        order={collectTarget}
        token={token}
        user={user}
        onClose={() => setCollectTarget(null)}
        onCollected={(order, amount) => void handleCollected(order, amount)}
        onUnsupported={() => {
          setCollectTarget(null);
          markUnsupported(collectThenDeliver ? 'deliver' : 'collect');
        }}
        deliverAfter={collectThenDeliver}
        mayHandOverOwing={can(user, 'deliverOwing')}
        onDelivered={(order) => void handleDelivered(order)}
        onPaymentRecorded={() => void reloadAfterChange()}
      />

      <OrderReceipt
        orderId={receiptOrderId}
        draft={receiptDraft}
        token={token}
        onClose={() => {
          setReceiptOrderId(null);
          setReceiptDraft(null);
        }}
      />

      <OrderEntryForm
        open={entryOpen}
        token={token}
        customers={customers}
        balances={balances}
        products={products}
        note={productsMissing && products.length === 0 ? ORDERS_TEXT.noProducts : null}
        onClose={() => setEntryOpen(false)}
        onSaved={handleSaved}
      />

      <CancelOrderDialog
        open={cancelOpen}
        orderNumber={cancelTarget?.order_number ?? ''}
        reason={reason}
        error={dialogError}
        onReasonChange={setReason}
        returnMaterials={returnMaterials}
        onReturnMaterialsChange={setReturnMaterials}
        refund={cancelRefund}
        keepPaid={keepPaid}
        onKeepPaidChange={setKeepPaid}
        mayCancelPaid={can(user, 'cancelPaidOrder')}
        drawerField={
          <DrawerSelect id="cancel-drawer" token={token} user={user} method="CASH" value={cancelDrawer} onChange={setCancelDrawer} />
        }
        onSubmit={() => void submitCancel()}
        onClose={() => setCancelOpen(false)}
      />

      <DeleteOrderDialog
        open={deleteOpen}
        orderNumber={deleteTarget?.order_number ?? ''}
        word={word}
        error={dialogError}
        onWordChange={setWord}
        onSubmit={() => void submitDelete()}
        onClose={() => setDeleteOpen(false)}
      />
    </div>
  );
}

interface OrdersTableProps {
  orders: readonly Order[];
  onCancel: (order: Order) => void;
  /** Null for a role that may not delete orders: the button is not shown at all. */
  onDelete: ((order: Order) => void) | null;
  /** The counter's actions of a row (collect, deliver, receipt), before cancel and delete. */
  counterActions?: (order: Order) => ReactNode;
}

function OrdersTable({ orders, onCancel, onDelete, counterActions }: OrdersTableProps) {
  // Nine columns share the content width: tighter cells and headers that may wrap keep the actions in view.
  return (
    <table className="qimo-table [&_td]:px-2 [&_td]:py-1.5 [&_th]:px-2 [&_th]:whitespace-normal">
      <thead>
        <tr>
          {ORDERS_COLUMNS.map((column) => (
            <th key={column}>{column}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {orders.map((order) => (
          <OrderTableRow key={order.id} order={order} onCancel={onCancel} onDelete={onDelete} counterActions={counterActions} />
        ))}
      </tbody>
    </table>
  );
}

interface OrderTableRowProps {
  order: Order;
  onCancel: (order: Order) => void;
  onDelete: ((order: Order) => void) | null;
  counterActions?: ((order: Order) => ReactNode) | undefined;
}

// A row draws again only when its order or the actions change, so a keystroke
// in the search box redraws the rows it adds, not every row still shown.
const OrderTableRow = memo(function OrderTableRow({ order, onCancel, onDelete, counterActions }: OrderTableRowProps) {
  const cancelled = order.status === 'CANCELLED';
  const queued = order.queued !== undefined;
  const settled = order.remaining_amount_piastres <= 0;
  const rowTone = queued ? 'bg-amber-50/70' : cancelled ? 'bg-red-50/60 opacity-75' : undefined;
  return (
    <tr key={order.id} className={rowTone} data-status={order.status} data-queued={queued ? 'true' : undefined}>
      <td className="font-mono text-[0.8125rem] font-bold whitespace-nowrap text-blue-600">
        {queued ? (
          <span className="badge badge-warning font-sans" title={QUEUED_ROW_TEXT.tip}>
            {QUEUED_ROW_TEXT.badge}
          </span>
        ) : (
          <span dir="ltr">{order.order_number}</span>
        )}
      </td>
      <td>
        {/* The phone under the name: one column fewer keeps the row's actions in a 1280 px window. */}
        <span className="line-clamp-1 font-semibold">{order.customer_name}</span>
        <span dir="ltr" className="block text-right font-mono text-xs whitespace-nowrap text-slate-500">
          {order.customer_phone}
        </span>
      </td>
      <td className="text-[0.8125rem] font-bold whitespace-nowrap">{formatPiastres(order.total_amount_piastres)}</td>
      <td className="text-[0.8125rem] font-bold whitespace-nowrap text-emerald-600">{formatPiastres(order.paid_amount_piastres)}</td>
      <td className={`text-[0.8125rem] font-bold whitespace-nowrap ${settled || cancelled ? 'text-slate-400' : 'text-red-600'}`}>
        {formatPiastres(order.remaining_amount_piastres)}
      </td>
      <td>
        {queued ? (
          <StatusBadge status={order.payment_status} />
        ) : (
          <div className="flex flex-col items-start gap-1">
            <StatusBadge status={order.status} />
            {!cancelled && <StatusBadge status={order.payment_status} />}
            {order.awaiting_restart === true && <span className="text-xs text-amber-700">{ORDER_DIALOG_TEXT.awaitingRestart}</span>}
          </div>
        )}
      </td>
      <td className="text-[0.8125rem]">
        <span className="whitespace-nowrap">{formatDateLong(order.created_at)}</span>
        {order.dueDate && (
          <span className="block text-xs font-bold whitespace-nowrap text-indigo-700" title={ORDERS_TEXT.dueTip}>
            {ORDERS_TEXT.due(formatDueShort(order.dueDate))}
          </span>
        )}
      </td>
      <td>
        <div className="flex flex-nowrap gap-1">
          {counterActions?.(order)}
          <ManageRowActions order={order} onCancel={onCancel} onDelete={onDelete} />
        </div>
      </td>
    </tr>
  );
});

/** What each customer still owes on orders that are not cancelled, in piastres, by customer id. */
export function balancesOf(orders: readonly Order[]): ReadonlyMap<string, number> {
  const owed = new Map<string, number>();
  for (const order of orders) {
    if (!order.customer_id || order.status === 'CANCELLED' || order.remaining_amount_piastres <= 0) continue;
    owed.set(order.customer_id, (owed.get(order.customer_id) ?? 0) + order.remaining_amount_piastres);
  }
  return owed;
}

/** The outbox with what the service said of each; empty when the local store cannot be read. */
async function readPending(): Promise<PendingOperation[]> {
  try {
    return await syncEngine.getPendingOperations();
  } catch (error) {
    console.error('[OrdersView] Outbox read error:', error);
    return [];
  }
}

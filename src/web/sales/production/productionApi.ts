// The board's calls to the service. All are direct requests: the board has no
// offline copy and works only while the service answers.
import { directRequest, readKept, revalidate, type DirectResult, type KeptList } from '../../core/api';

export { failureMessage, type DirectResult } from '../../core/api';
import type { BoardJob, JobCancelRequest, JobCard, ProductionJob, StepTransition } from './types';

interface OrderSummary {
  id: string;
  order_number: string;
  status: string;
  customer_name?: string | null;
  created_at?: string | null;
  dueDate?: string | null;
}

interface OrderLine {
  id: string;
  item_description: string;
  product_type: string;
  product_name?: string | null;
  width_cm?: number | null;
  height_cm?: number | null;
  quantity_scaled?: number | null;
}

/** The whole board in one read (services that lack it answer 404: the walk below serves them). */
export const BOARD_PATH = '/api/v1/production/jobs';

type BoardList = { items?: BoardJob[] };

/** A job of the board list as the card shows it. */
export function cardOfJob(job: BoardJob): JobCard {
  return {
    ...job,
    orderId: job.order_id ?? null,
    orderNumber: job.order_number,
    itemDescription: job.item_description,
    productType: job.product_type,
    productName: job.product_name ?? null,
    customerName: job.customer_name ?? null,
    dueDate: job.dueDate ?? null,
    orderCreatedAt: job.order_created_at ?? null,
    quantityScaled: job.quantity_scaled ?? null,
    widthCm: job.width_cm ?? null,
    heightCm: job.height_cm ?? null,
    defaultUnit: job.default_unit ?? null,
  };
}

function cardsOfList(list: BoardList | null | undefined): JobCard[] | null {
  return list && Array.isArray(list.items) ? list.items.filter((job) => job.status !== 'CANCELLED').map(cardOfJob) : null;
}

/** The board kept from the last visit on this device, shown while it is revalidated. */
export async function keptBoard(): Promise<{ cards: JobCard[]; kept: KeptList<BoardList> } | null> {
  try {
    const kept = await readKept<BoardList>(BOARD_PATH);
    const cards = cardsOfList(kept?.data);
    return kept && cards ? { cards, kept } : null;
  } catch {
    return null;
  }
}

/**
 * The board: one read of the list, revalidated against the kept copy's ETag
 * ('unchanged' when the kept copy still holds); a service without the list
 * (404) is walked order by order.
 */
export async function loadBoard(
  token: string,
  signal?: AbortSignal,
  kept: KeptList<BoardList> | null = null,
): Promise<BoardLoad | { kind: 'unchanged' }> {
  const answer = await revalidate<BoardList>(BOARD_PATH, token, kept, signal);
  if (signal?.aborted) return { kind: 'stopped' };
  if (answer.kind === 'unchanged') return answer;
  if (answer.kind === 'fresh') {
    const cards = cardsOfList(answer.data);
    return cards ? { kind: 'ok', cards } : { kind: 'failed', failure: { kind: 'not-json', status: 200 } };
  }
  if (answer.kind === 'refused' && answer.status === 404) return walkBoard(token, signal);
  console.error('[ProductionView] Board load failed:', answer.kind === 'unreachable' ? answer.error : answer);
  return { kind: 'failed', failure: answer };
}

interface ItemsEnvelopeData<T> {
  items?: T[];
}

export const TRANSITION_NOTES = 'الانتقال للمرحلة التالية من صالة الورشة';
export const DEFAULT_CANCEL_REASON = 'إلغاء من ورشة الإنتاج';

/** Thrown when the walk cannot go on: the board keeps what it had. */
class WalkStopped extends Error {
  constructor(
    path: string,
    readonly result: DirectResult<unknown>,
  ) {
    const why = result.kind === 'unreachable' ? String(result.error) : `${result.kind} (HTTP ${'status' in result ? result.status : '?'})`;
    super(`request ${path} failed: ${why}`);
    this.name = 'WalkStopped';
  }
}

/** A walk's outcome: the new board, or why the board must stay as it was. */
export type BoardLoad = { kind: 'ok'; cards: JobCard[] } | { kind: 'failed'; failure: DirectResult<unknown> } | { kind: 'stopped' };

async function read<T>(path: string, token: string, signal?: AbortSignal): Promise<T | null> {
  const result = await directRequest<T>(path, signal ? { token, signal } : { token });
  if (result.kind === 'ok') return result.data;
  if (result.kind === 'refused') return null;
  throw new WalkStopped(path, result);
}

function itemsOf<T>(data: ItemsEnvelopeData<T> | null): T[] | null {
  return data && Array.isArray(data.items) ? data.items : null;
}

/**
 * Walks orders → details → jobs one request after another (services without
 * the board list) and returns the new
 * board, or the failure when it must stay as it was (list refused, or any
 * request failed or answered something that is not JSON). Aborting the signal
 * stops the walk quietly: the screen was left or a newer load began.
 */
export async function walkBoard(token: string, signal?: AbortSignal): Promise<BoardLoad> {
  try {
    const list = await directRequest<ItemsEnvelopeData<OrderSummary>>('/api/v1/orders', signal ? { token, signal } : { token });
    const orders = list.kind === 'ok' ? itemsOf(list.data) : null;
    if (list.kind !== 'ok') throw new WalkStopped('/api/v1/orders', list);
    if (!orders) return { kind: 'failed', failure: { kind: 'not-json', status: list.status } };
    const cards: JobCard[] = [];
    for (const order of orders) {
      if (order.status === 'CANCELLED' || order.status === 'DELIVERED') continue;
      const detailPath = `/api/v1/orders/${encodeURIComponent(order.id)}`;
      const lines = itemsOf(await read<ItemsEnvelopeData<OrderLine>>(detailPath, token, signal));
      if (!lines) continue;
      for (const line of lines) {
        const job = await read<ProductionJob>(`/api/v1/production/jobs/${encodeURIComponent(line.id)}`, token, signal);
        // A cancelled job stays on the board while its order waits for it (every
        // job of the order was cancelled), to be started over.
        if (!job || (job.status === 'CANCELLED' && order.status !== 'CONFIRMED')) continue;
        cards.push({
          ...job,
          orderId: order.id,
          orderNumber: order.order_number,
          itemDescription: line.item_description,
          productType: line.product_type,
          productName: line.product_name ?? null,
          customerName: order.customer_name ?? null,
          dueDate: order.dueDate ?? null,
          orderCreatedAt: order.created_at ?? null,
          quantityScaled: line.quantity_scaled ?? null,
          widthCm: line.width_cm ?? null,
          heightCm: line.height_cm ?? null,
        });
      }
    }
    return { kind: 'ok', cards };
  } catch (error) {
    if (signal?.aborted) return { kind: 'stopped' };
    console.error('[ProductionView] Board load failed:', error);
    return { kind: 'failed', failure: error instanceof WalkStopped ? error.result : { kind: 'unreachable', error } };
  }
}

export function finishStep(token: string, jobId: string, stepDefinitionId: string) {
  const body: StepTransition = {
    productionJobId: jobId,
    stepDefinitionId,
    newStatus: 'COMPLETED',
    notes: TRANSITION_NOTES,
  };
  return directRequest<unknown>('/api/v1/production/steps/transition', { token, method: 'PATCH', body });
}

export function cancelJob(token: string, jobId: string, reason: string, returnMaterialsToInventory: boolean) {
  const body: JobCancelRequest = {
    reason: reason.trim() === '' ? DEFAULT_CANCEL_REASON : reason,
    returnMaterialsToInventory,
  };
  return directRequest<unknown>(`/api/v1/production/jobs/${encodeURIComponent(jobId)}/cancel`, {
    token,
    method: 'POST',
    body,
  });
}

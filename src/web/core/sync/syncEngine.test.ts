import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeService, type FakeAnswer, type FakeRoute } from '../../test/fakeService';
import { emitServiceSignal, onServiceSignal } from '../api/serviceSignals';
import { LocalStore, type OutboxOperation } from '../store/localStore';
import { ClientSyncEngine, SYNC_CURSOR_KEY, newOperationId, syncEngine, type ConnectivityState } from './syncEngine';

const json = (status: number, body: unknown): FakeAnswer => ({ status, body });
const unreachable: FakeAnswer = 'unreachable';

interface SentRequest {
  path: string;
  headers: Record<string, string>;
  body: Record<string, unknown>;
}

/** The service's two sync endpoints; one left out answers success with empty data. Returns what was sent. */
function stubService(answers: { push?: FakeRoute; pull?: FakeRoute }) {
  const service = fakeService({
    'POST /api/v1/sync/push': answers.push ?? json(200, { success: true, data: {} }),
    'POST /api/v1/sync/pull': answers.pull ?? json(200, { success: true, data: {} }),
  });
  return service.requests as SentRequest[];
}

/** A queued order whose key, payload and time all differ from every other id's. */
function op(operationId: string): OutboxOperation {
  const minute = String(operationId.charCodeAt(0) % 60).padStart(2, '0');
  return {
    operationId,
    entityType: 'orders',
    entityId: null,
    action: 'INSERT',
    idempotencyKey: `IDEM-ORD-17566${operationId}`,
    payload: {
      customerId: `c-${operationId}`,
      paymentMethod: 'CASH',
      items: [{ productType: 'BANNER', unitPrice: '12.50', quantity: operationId.length }],
    },
    clientTimestamp: `2026-08-30T09:${minute}:00.000Z`,
  };
}

let store: LocalStore;
let engine: ClientSyncEngine;
let states: ConnectivityState[];

async function openEngine(options: { keyValue?: boolean } = {}) {
  store = new LocalStore({ indexedDB: options.keyValue ? null : new IDBFactory() });
  expect(await store.mode()).toBe(options.keyValue ? 'key-value' : 'database');
  engine = new ClientSyncEngine({ store, autoStart: false });
  states = [];
  engine.subscribe((s) => states.push(s));
  await settle();
}

// Lets pending notifications (each counts the outbox first) reach the listeners.
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

// The page's own engine would answer the network events of these tests too.
beforeAll(() => syncEngine.stop());

beforeEach(async () => {
  localStorage.clear();
  localStorage.setItem('qimo_auth_token', 'T1');
  vi.spyOn(console, 'error').mockImplementation(() => {});
  await openEngine();
});

afterEach(() => {
  engine.stop();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  vi.useRealTimers();
});

describe('a sync pass', () => {
  it('pushes the whole outbox in store order, drops what was delivered and keeps the rest', async () => {
    for (const id of ['C', 'A', 'B']) await store.saveOutboxOperation(op(id));
    const sent = stubService({
      push: () =>
        json(200, {
          success: true,
          data: {
            results: [
              { operationId: 'A', status: 'SYNCED' },
              { operationId: 'B', status: 'FAILED', alreadyProcessed: true },
              { operationId: 'C', status: 'FAILED' },
            ],
          },
        }),
      pull: () => json(200, { success: true, data: { newCursor: 'CUR-1' } }),
    });
    await engine.triggerSync();

    expect(sent.map((r) => r.path)).toEqual(['/api/v1/sync/push', '/api/v1/sync/pull']);
    const push = sent[0]!;
    expect(push.headers).toEqual({ 'content-type': 'application/json', authorization: 'Bearer T1' });
    expect(push.body.clientId).toBe('CLIENT-WEB-APP');
    expect(push.body.deviceName).toBe(navigator.userAgent);
    // Each record goes out whole, exactly as queued: key, payload and time.
    expect(push.body.operations).toEqual([op('A'), op('B'), op('C')]);
    expect(sent[1]!.body).toEqual({ clientId: 'CLIENT-WEB-APP', lastSyncCursor: null, limit: 100 });

    expect((await store.getOutboxQueue()).map((o) => o.operationId)).toEqual(['C']);
    expect(engine.getLastCursor()).toBe('CUR-1');
    expect(engine.getStatus()).toBe('ONLINE');
  });

  it.each([
    ['a push refused with 500', () => json(500, { success: false })],
    ['a push marked failed', () => json(200, { success: false })],
    ['a push without a result list', () => json(200, { success: true, data: { results: 'x' } })],
  ])('%s removes nothing, still pulls and ends ONLINE', async (_case, push) => {
    await store.saveOutboxOperation(op('A'));
    const sent = stubService({ push, pull: () => json(200, { success: true, data: { newCursor: 'CUR-2' } }) });
    await engine.triggerSync();
    expect(sent.map((r) => r.path)).toEqual(['/api/v1/sync/push', '/api/v1/sync/pull']);
    expect(await store.getOutboxQueue()).toHaveLength(1);
    expect(engine.getLastCursor()).toBe('CUR-2');
    expect(engine.getStatus()).toBe('ONLINE');
  });

  it('pulls alone with an empty outbox and keeps the cursor when the answer has none', async () => {
    localStorage.setItem(SYNC_CURSOR_KEY, 'CUR-0');
    const sent = stubService({ pull: () => json(200, { success: true, data: { newCursor: '' } }) });
    await engine.triggerSync();
    expect(sent.map((r) => [r.path, r.body.lastSyncCursor])).toEqual([['/api/v1/sync/pull', 'CUR-0']]);
    expect(engine.getLastCursor()).toBe('CUR-0');
  });

  it('sends nothing without a token, yet passes through SYNCING back to ONLINE', async () => {
    localStorage.removeItem('qimo_auth_token');
    await store.saveOutboxOperation(op('A'));
    const sent = stubService({});
    await engine.triggerSync();
    await settle();
    expect(sent).toEqual([]);
    expect(states.map((s) => s.status)).toEqual(['ONLINE', 'SYNCING', 'ONLINE']);
  });

  it.each([
    ['an unreachable service', unreachable],
    ['a 2xx answer that is no JSON', () => ({ text: '<html>' })],
    ['an answer marked success without data', () => json(200, { success: true })],
  ])('ends SYNC_ERROR on %s with the outbox and cursor unchanged', async (_case, answer) => {
    localStorage.setItem(SYNC_CURSOR_KEY, 'CUR-0');
    await store.saveOutboxOperation(op('A'));
    stubService({ push: answer, pull: answer });
    await engine.triggerSync();
    expect(engine.getStatus()).toBe('SYNC_ERROR');
    expect(console.error).toHaveBeenCalledWith('[ClientSyncEngine] Network or sync error:', expect.anything());
    expect(await store.getOutboxQueue()).toHaveLength(1);
    expect(engine.getLastCursor()).toBe('CUR-0');
  });

  it('drops a trigger that arrives during a pass, and gives up on a hung request', async () => {
    vi.stubEnv('VITE_QIMO_REQUEST_TIMEOUT_MS', '100');
    await store.saveOutboxOperation(op('A'));
    const sent = stubService({ push: () => ({ hold: new Promise<FakeAnswer>(() => {}) }) });
    const first = engine.triggerSync();
    await engine.triggerSync();
    await first;
    expect(sent).toHaveLength(1);
    expect(engine.getStatus()).toBe('SYNC_ERROR');

    // The hung pass no longer blocks the next one.
    stubService({ push: () => json(200, { success: true, data: { results: [{ operationId: 'A', status: 'SYNCED' }] } }) });
    await engine.triggerSync();
    expect(await store.getOutboxQueue()).toEqual([]);
    expect(engine.getStatus()).toBe('ONLINE');
  });
});

describe('what the service said about each operation', () => {
  it("keeps the service's refusal beside the outbox, leaves the pushed operations as they were queued", async () => {
    for (const id of ['A', 'B']) await store.saveOutboxOperation(op(id));
    const sent = stubService({
      push: () =>
        json(200, {
          success: true,
          data: {
            results: [
              { operationId: 'A', status: 'REJECTED', message: 'سعر الوحدة غير صالح' },
              { operationId: 'B', status: 'SYNCED' },
            ],
          },
        }),
    });
    await engine.triggerSync();
    const [pending, ...rest] = await engine.getPendingOperations();
    expect(rest).toEqual([]);
    expect(pending).toMatchObject({ operation: op('A'), lastPush: { state: 'REJECTED', message: 'سعر الوحدة غير صالح' } });
    expect(pending!.lastPush!.at).toMatch(/Z$/);

    // The next push carries the operation exactly as queued: nothing of the outcome rides along.
    await engine.triggerSync();
    expect((sent.at(-2)!.body.operations as unknown[])[0]).toEqual(op('A'));

    // A push refused as a whole marks every operation with the service's message.
    stubService({ push: () => json(400, { success: false, error: { message: 'الدفعة غير صالحة' } }) });
    await engine.triggerSync();
    expect((await engine.getPendingOperations())[0]!.lastPush).toMatchObject({ state: 'FAILED', message: 'الدفعة غير صالحة' });
  });

  it('replaces an operation only after the running pass, and not at all once that pass delivered it', async () => {
    await store.saveOutboxOperation(op('A'));
    let release: (answer: FakeAnswer) => void = () => {};
    stubService({ push: () => ({ hold: new Promise<FakeAnswer>((resolve) => (release = resolve)) }) });
    const pass = engine.triggerSync();
    const replaced = engine.replaceMutation('A', 'IDEM-ORD-NEW', { customerId: 2 });
    await settle();
    release(json(200, { success: true, data: { results: [{ operationId: 'A', status: 'SYNCED' }] } }));
    await pass;
    expect(await replaced).toBe(false);
    expect(await engine.getPendingQueue()).toEqual([]);

    await store.saveOutboxOperation(op('B'));
    stubService({ push: () => json(200, { success: true, data: { results: [{ operationId: 'B', status: 'REJECTED', message: 'x' }] } }) });
    await engine.triggerSync();
    const sent = stubService({ push: () => json(200, { success: true, data: { results: [] } }) });
    expect(await engine.replaceMutation('B', 'IDEM-ORD-NEW', { customerId: 2 })).toBe(true);
    const [now] = await engine.getPendingOperations();
    expect(now).toMatchObject({ operation: { idempotencyKey: 'IDEM-ORD-NEW', payload: { customerId: 2 } }, lastPush: null });
    expect(now!.operation.operationId).not.toBe('B');
    await settle();
    expect(sent[0]!.body.operations).toEqual([now!.operation]);

    await engine.discardMutation(now!.operation.operationId);
    expect(await engine.getPendingQueue()).toEqual([]);
  });

  it('a 401 on push or pull ends the session and keeps the outbox', async () => {
    localStorage.setItem('qimo_auth_user', '{"username":"u"}');
    await store.saveOutboxOperation(op('A'));
    const signals: string[] = [];
    const stop = onServiceSignal((s) => signals.push(s));
    const sent = stubService({ push: () => json(401, { success: false, error: { message: 'x' } }) });
    await engine.triggerSync();
    stop();
    expect(sent.map((r) => r.path)).toEqual(['/api/v1/sync/push']);
    expect(localStorage.getItem('qimo_auth_token')).toBeNull();
    expect(localStorage.getItem('qimo_auth_user')).toBeNull();
    expect(signals).toEqual(['session-refused']);
    expect(await store.getOutboxQueue()).toHaveLength(1);

    localStorage.setItem('qimo_auth_token', 'T2');
    stubService({ pull: () => json(401, { success: false }) });
    await engine.triggerSync();
    expect(localStorage.getItem('qimo_auth_token')).toBeNull();
  });
});

describe('queuing and connectivity', () => {
  it('builds the operation, stores it, tells listeners and starts a pass', async () => {
    const sent = stubService({ push: () => json(200, { success: true, data: { results: [] } }) });
    await engine.enqueueMutation('orders', null, 'INSERT', 'IDEM-ORD-1', { customerId: 5 });
    const [queued] = await engine.getPendingQueue();
    expect(queued).toMatchObject({
      entityType: 'orders',
      entityId: null,
      action: 'INSERT',
      idempotencyKey: 'IDEM-ORD-1',
      payload: { customerId: 5 },
    });
    expect(queued!.operationId).toMatch(/^018f3a5b-[0-9a-z]{1,9}-0000$/);
    expect(queued!.clientTimestamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(states).toContainEqual({ status: 'ONLINE', pendingCount: 1 });
    await settle();
    expect(sent.map((r) => r.path)).toEqual(['/api/v1/sync/push', '/api/v1/sync/pull']);
    expect(sent[0]!.body.operations).toEqual([queued]);

    // Still queued, it goes out again the same: a retry never makes a new key or time.
    await engine.triggerSync();
    expect(sent[2]!.body.operations).toEqual([queued]);
  });

  it('keeps trying the local service while the network signal is off, showing OFFLINE until a pass reaches it', async () => {
    await openEngine({ keyValue: true });
    engine.start();
    let sent = stubService({ push: unreachable, pull: unreachable });
    window.dispatchEvent(new Event('offline'));
    await engine.enqueueMutation('orders', null, 'INSERT', 'IDEM-ORD-2', {});
    await engine.triggerSync();
    expect(sent.map((r) => r.path)).toContain('/api/v1/sync/push');
    await settle();
    expect(states.map((s) => s.status)).not.toContain('SYNCING');
    expect(states.at(-1)).toEqual({ status: 'OFFLINE', pendingCount: 1 });

    sent = stubService({ push: () => json(200, { success: true, data: { results: [] } }) });
    await engine.triggerSync();
    await settle();
    expect(sent.map((r) => r.path)).toEqual(['/api/v1/sync/push', '/api/v1/sync/pull']);
    expect(states.at(-1)).toEqual({ status: 'ONLINE', pendingCount: 1 });

    window.dispatchEvent(new Event('offline'));
    window.dispatchEvent(new Event('online'));
    await settle();
    expect(sent).toHaveLength(4);
  });

  it('runs a pass on every timer tick, offline or not', async () => {
    await openEngine({ keyValue: true });
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const sent = stubService({});
    engine.start();
    await vi.advanceTimersByTimeAsync(14_999);
    expect(sent).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(sent.map((r) => r.path)).toEqual(['/api/v1/sync/pull']);
    engine.updateStatus('OFFLINE');
    await vi.advanceTimersByTimeAsync(15_000);
    await settle();
    expect(sent).toHaveLength(2);
    expect(engine.getStatus()).toBe('ONLINE');
  });

  it("follows the screens' requests: a read that gets no answer shows OFFLINE at once, an answer brings a pass", async () => {
    engine.start();
    emitServiceSignal('unreachable');
    await settle();
    expect(states.at(-1)?.status).toBe('OFFLINE');
    const sent = stubService({});
    emitServiceSignal('reachable');
    await settle();
    expect(sent.map((r) => r.path)).toEqual(['/api/v1/sync/pull']);
    expect(states.at(-1)?.status).toBe('ONLINE');
  });

  it('stops telling a listener once it unsubscribes', async () => {
    const seen: ConnectivityState[] = [];
    const unsubscribe = engine.subscribe((s) => seen.push(s));
    await settle();
    expect(seen).toEqual([{ status: 'ONLINE', pendingCount: 0 }]);
    unsubscribe();
    await engine.notify();
    expect(seen).toHaveLength(1);
  });

  it('makes operation ids of the fixed form', () => {
    const ids = new Set(Array.from({ length: 200 }, newOperationId));
    expect(ids.size).toBe(200);
  });
});

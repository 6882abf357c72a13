import { IDBFactory, IDBObjectStore } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CACHE_KEY_PREFIX, LocalStore, OUTBOX_QUEUE_KEY, type OutboxOperation, type StoreMode } from './localStore';

function op(operationId: string, payload: Record<string, unknown> = {}): OutboxOperation {
  return {
    operationId,
    entityType: 'orders',
    entityId: null,
    action: 'INSERT',
    idempotencyKey: `IDEM-ORD-${operationId}`,
    payload,
    clientTimestamp: '2026-08-30T09:15:00.000Z',
  };
}

const modes: Array<[StoreMode, () => LocalStore]> = [
  ['database', () => new LocalStore({ indexedDB: new IDBFactory() })],
  ['key-value', () => new LocalStore({ indexedDB: null })],
];

beforeEach(() => localStorage.clear());

describe.each(modes)('LocalStore in %s mode', (mode, open) => {
  let store: LocalStore;
  beforeEach(async () => {
    store = open();
    expect(await store.mode()).toBe(mode);
  });

  it('returns the outbox in its mode order: key order for the database, queue order for key-value', async () => {
    for (const id of ['C', 'A', 'B']) await store.saveOutboxOperation(op(id));
    const ids = (await store.getOutboxQueue()).map((o) => o.operationId);
    expect(ids).toEqual(mode === 'database' ? ['A', 'B', 'C'] : ['C', 'A', 'B']);
  });

  it('keeps push outcomes beside the outbox and replaces an operation in one step', async () => {
    expect(await store.getPushOutcomes()).toEqual({});
    const outcomes = { B: { state: 'REJECTED', message: 'سعر غير صالح', at: '2026-08-30T09:16:00.000Z' } };
    await store.setPushOutcomes(outcomes);
    expect(await store.getPushOutcomes()).toEqual(outcomes);

    for (const id of ['C', 'B']) await store.saveOutboxOperation(op(id));
    await store.replaceOutboxOperation('B', op('A', { edited: true }));
    const queue = await store.getOutboxQueue();
    expect(queue.map((o) => [o.operationId, o.payload])).toEqual(
      mode === 'database'
        ? [
            ['A', { edited: true }],
            ['C', {}],
          ]
        : [
            ['C', {}],
            ['A', { edited: true }],
          ],
    );
    // The outcomes never ride inside the queued operations.
    expect(queue.every((o) => !('lastPush' in o))).toBe(true);
  });

  it('lets a save and a removal in flight together both take effect', async () => {
    await store.saveOutboxOperation(op('old'));
    await Promise.all([store.saveOutboxOperation(op('new')), store.removeOutboxOperations(['old'])]);
    expect((await store.getOutboxQueue()).map((o) => o.operationId)).toEqual(['new']);
  });

  it('ignores removals of nothing and of unknown ids', async () => {
    await store.saveOutboxOperation(op('A', { n: 1 }));
    await store.removeOutboxOperations([]);
    await store.removeOutboxOperations(['missing']);
    expect(await store.getOutboxQueue()).toEqual([op('A', { n: 1 })]);
  });

  it('reads an invalidated entry as null, like one never written, and keeps query strings in the key', async () => {
    const key = 'products?includeInactive=true';
    await store.setCachedQuery(key, [{ id: 1 }]);
    await store.setCachedQuery('products', { other: true });
    expect(await store.getCachedQuery(key)).toEqual([{ id: 1 }]);
    await store.setCachedQuery(key, null);
    expect(await store.getCachedQuery(key)).toBeNull();
    expect(await store.getCachedQuery('never-written')).toBeNull();
    expect(await store.getCachedQuery('products')).toEqual({ other: true });
    const storedUnderKey = localStorage.getItem(CACHE_KEY_PREFIX + key);
    expect(storedUnderKey !== null).toBe(mode === 'key-value');
  });
});

describe('LocalStore opening and failures', () => {
  afterEach(() => vi.restoreAllMocks());

  it('falls back to key-value mode when the database cannot be opened', async () => {
    const broken = {
      open() {
        throw new Error('disabled');
      },
    } as unknown as IDBFactory;
    const store = new LocalStore({ indexedDB: broken });
    expect(await store.mode()).toBe('key-value');
    await store.saveOutboxOperation(op('A'));
    // A new page load finds the queue under its key.
    const reloaded = new LocalStore({ indexedDB: null });
    expect((await reloaded.getOutboxQueue()).map((o) => o.operationId)).toEqual(['A']);
    expect(JSON.parse(localStorage.getItem(OUTBOX_QUEUE_KEY) ?? '[]')).toHaveLength(1);
  });

  it('reads an unparsable key-value queue as empty', async () => {
    localStorage.setItem(OUTBOX_QUEUE_KEY, '{not json');
    expect(await new LocalStore({ indexedDB: null }).getOutboxQueue()).toEqual([]);
  });

  it('rejects a write whose transaction aborts instead of leaving the caller waiting', async () => {
    const store = new LocalStore({ indexedDB: new IDBFactory() });
    expect(await store.mode()).toBe('database');
    const put = IDBObjectStore.prototype.put;
    vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(function (
      this: IDBObjectStore,
      ...args: Parameters<IDBObjectStore['put']>
    ) {
      const request = put.apply(this, args);
      // The record is written, then the transaction fails as it would on a full disk.
      request.addEventListener('success', () => this.transaction.abort());
      return request;
    });
    await expect(store.saveOutboxOperation(op('A'))).rejects.toBeDefined();
    await expect(store.setCachedQuery('orders', [1])).rejects.toBeDefined();
    vi.restoreAllMocks();
    expect(await store.getOutboxQueue()).toEqual([]);
    expect(await store.getCachedQuery('orders')).toBeNull();
  });

  it('raises a key-value write that the storage refuses', async () => {
    const store = new LocalStore({ indexedDB: null });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    await expect(store.saveOutboxOperation(op('A'))).rejects.toThrow('full');
  });
});

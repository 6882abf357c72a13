import { wrap, type DBSchema, type IDBPDatabase } from 'idb';

// The client's persistent storage: the outbox of writes still owed to the
// service and the last good answer of every read. It lives in the web view's
// IndexedDB and falls back to Web Storage when that cannot be opened; the mode
// is chosen once, at opening, and holds for the life of the page.

export const DB_NAME = 'qimo_erp_client_db';
export const DB_VERSION = 1;
export const OUTBOX_STORE = 'mutation_outbox';
export const CACHE_STORE = 'cached_queries';
export const SYNC_METADATA_STORE = 'sync_metadata';
export const OUTBOX_QUEUE_KEY = 'qimo_client_outbox_queue';
export const CACHE_KEY_PREFIX = 'qimo_cache_';
/** Key of the last push results: a sync_metadata record, or a key-value entry. */
export const PUSH_RESULTS_KEY = 'qimo_client_outbox_results';

/** A JSON value as the service sends it and the cache keeps it. */
export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

/** One write queued for the service. */
export interface OutboxOperation {
  operationId: string;
  entityType: string;
  entityId: string | null;
  action: string;
  idempotencyKey: string;
  payload: Record<string, unknown>;
  /** ISO 8601 in UTC with milliseconds. */
  clientTimestamp: string;
}

/**
 * What the service said about a queued operation the last time it was pushed.
 * Kept beside the outbox, never inside the operation: the push carries the
 * operations exactly as they were queued.
 */
export interface PushOutcome {
  /** The service's status for the operation ("REJECTED", "FORBIDDEN", …), or "FAILED" for a refused push. */
  state: string;
  /** The service's own message, when it sent one. */
  message: string | null;
  /** ISO 8601 in UTC with milliseconds. */
  at: string;
}

export type PushOutcomes = Record<string, PushOutcome>;

/** The last good answer of one read; `data` null marks an invalidated entry. */
export interface CachedQuery {
  queryKey: string;
  data: unknown;
  cachedAt: string;
}

interface ClientDbSchema extends DBSchema {
  mutation_outbox: { key: string; value: OutboxOperation };
  cached_queries: { key: string; value: CachedQuery };
  sync_metadata: { key: string; value: { key: string; value: unknown } };
}

type ClientDb = IDBPDatabase<ClientDbSchema>;

export type StoreMode = 'database' | 'key-value';

export interface LocalStoreOptions {
  /** The database factory; null or absent (with no global one) means key-value mode. */
  indexedDB?: IDBFactory | null;
  /** The key-value storage of the fallback; the page's localStorage by default. */
  storage?: Storage;
}

function defaultFactory(): IDBFactory | null {
  return typeof indexedDB === 'undefined' ? null : indexedDB;
}

function defaultStorage(): Storage {
  return globalThis.localStorage;
}

// Opens the database with our own request so the factory can be chosen per
// instance; idb wraps the opened handle for promise-based transactions.
function openClientDb(factory: IDBFactory): Promise<ClientDb> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = factory.open(DB_NAME, DB_VERSION);
    } catch (error) {
      reject(error);
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      const stores: Array<[string, string]> = [
        [OUTBOX_STORE, 'operationId'],
        [CACHE_STORE, 'queryKey'],
        [SYNC_METADATA_STORE, 'key'],
      ];
      for (const [name, keyPath] of stores) {
        if (!db.objectStoreNames.contains(name)) db.createObjectStore(name, { keyPath });
      }
    };
    request.onsuccess = () => resolve(wrap(request.result) as unknown as ClientDb);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB open failed'));
  });
}

function nowIso(): string {
  return new Date().toISOString();
}

export class LocalStore {
  /** The opened database, or null in key-value mode. */
  readonly dbPromise: Promise<ClientDb | null>;
  private readonly storage: Storage;

  constructor(options: LocalStoreOptions = {}) {
    this.storage = options.storage ?? defaultStorage();
    const factory = options.indexedDB === undefined ? defaultFactory() : options.indexedDB;
    this.dbPromise = this.initDB(factory);
  }

  private async initDB(factory: IDBFactory | null): Promise<ClientDb | null> {
    if (!factory) return null;
    try {
      return await openClientDb(factory);
    } catch {
      return null;
    }
  }

  /** Which storage the store settled on when it opened. */
  async mode(): Promise<StoreMode> {
    return (await this.dbPromise) ? 'database' : 'key-value';
  }

  /** Database mode: in key order (operationId). Key-value mode: in queue order. */
  async getOutboxQueue(): Promise<OutboxOperation[]> {
    const db = await this.dbPromise;
    try {
      if (db) return await db.getAll(OUTBOX_STORE);
      return this.readQueue();
    } catch {
      return [];
    }
  }

  async saveOutboxOperation(operation: OutboxOperation): Promise<void> {
    const db = await this.dbPromise;
    if (db) {
      const tx = db.transaction(OUTBOX_STORE, 'readwrite');
      await Promise.all([tx.store.put(operation), tx.done]);
      return;
    }
    // Read, change and write back in one synchronous step: nothing else on the
    // page can touch the list in between, so a save and a removal that are in
    // flight together both take effect.
    this.writeQueue([...this.readQueue(), operation]);
  }

  async removeOutboxOperations(operationIds: readonly string[]): Promise<void> {
    const db = await this.dbPromise;
    if (db) {
      const tx = db.transaction(OUTBOX_STORE, 'readwrite');
      await Promise.all([...operationIds.map((id) => tx.store.delete(id)), tx.done]);
      return;
    }
    if (operationIds.length === 0) return;
    const gone = new Set(operationIds);
    this.writeQueue(this.readQueue().filter((op) => !gone.has(op.operationId)));
  }

  /** Puts `operation` in place of the one with `replacedId`, in one step. */
  async replaceOutboxOperation(replacedId: string, operation: OutboxOperation): Promise<void> {
    const db = await this.dbPromise;
    if (db) {
      const tx = db.transaction(OUTBOX_STORE, 'readwrite');
      await Promise.all([tx.store.delete(replacedId), tx.store.put(operation), tx.done]);
      return;
    }
    this.writeQueue(this.readQueue().map((op) => (op.operationId === replacedId ? operation : op)));
  }

  async setCachedQuery(queryKey: string, data: unknown): Promise<void> {
    const record: CachedQuery = { queryKey, data, cachedAt: nowIso() };
    const db = await this.dbPromise;
    if (db) {
      const tx = db.transaction(CACHE_STORE, 'readwrite');
      await Promise.all([tx.store.put(record), tx.done]);
      return;
    }
    this.storage.setItem(CACHE_KEY_PREFIX + queryKey, JSON.stringify(record));
  }

  /** The cached data, or null when there is none, it was invalidated or the read failed. */
  async getCachedQuery<T = unknown>(queryKey: string): Promise<T | null> {
    const db = await this.dbPromise;
    try {
      if (db) {
        const record = await db.get(CACHE_STORE, queryKey);
        return (record?.data ?? null) as T | null;
      }
      const text = this.storage.getItem(CACHE_KEY_PREFIX + queryKey);
      if (text === null) return null;
      const record = JSON.parse(text) as Partial<CachedQuery> | null;
      return (record?.data ?? null) as T | null;
    } catch {
      return null;
    }
  }

  /** The last push outcome of each operation, by operationId; empty on a read error. */
  async getPushOutcomes(): Promise<PushOutcomes> {
    const db = await this.dbPromise;
    try {
      const value = db
        ? (await db.get(SYNC_METADATA_STORE, PUSH_RESULTS_KEY))?.value
        : (JSON.parse(this.storage.getItem(PUSH_RESULTS_KEY) ?? 'null') as unknown);
      return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as PushOutcomes) : {};
    } catch {
      return {};
    }
  }

  /** Replaces the stored outcomes as a whole. */
  async setPushOutcomes(outcomes: PushOutcomes): Promise<void> {
    const db = await this.dbPromise;
    if (db) {
      const tx = db.transaction(SYNC_METADATA_STORE, 'readwrite');
      await Promise.all([tx.store.put({ key: PUSH_RESULTS_KEY, value: outcomes }), tx.done]);
      return;
    }
    this.storage.setItem(PUSH_RESULTS_KEY, JSON.stringify(outcomes));
  }

  private readQueue(): OutboxOperation[] {
    try {
      const text = this.storage.getItem(OUTBOX_QUEUE_KEY);
      if (text === null) return [];
      const parsed: unknown = JSON.parse(text);
      return Array.isArray(parsed) ? (parsed as OutboxOperation[]) : [];
    } catch {
      return [];
    }
  }

  private writeQueue(queue: OutboxOperation[]): void {
    this.storage.setItem(OUTBOX_QUEUE_KEY, JSON.stringify(queue));
  }
}

/** The client's one store, opened when the client starts. */
export const localStore = new LocalStore();

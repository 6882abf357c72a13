import { apiUrl } from '../api/url';
import { parseBody, sendRequest } from '../api/transport';
import { AUTH_TOKEN_KEY } from '../auth/session';
import { localStore, type LocalStore, type OutboxOperation } from '../store/localStore';

// Delivers the writes queued while the service was out of reach. Every pass
// pushes the whole outbox, drops what the service confirms, then pulls to move
// the change cursor forward. One pass at a time; triggers during a pass are
// dropped, the timer brings the next one.

export type SyncStatus = 'ONLINE' | 'OFFLINE' | 'SYNCING' | 'SYNC_ERROR';

export interface ConnectivityState {
  status: SyncStatus;
  pendingCount: number;
}

export type ConnectivityListener = (state: ConnectivityState) => void;

export const SYNC_CURSOR_KEY = 'qimo_client_sync_cursor';
export const SYNC_INTERVAL_MS = 15_000;
export const SYNC_CLIENT_ID = 'CLIENT-WEB-APP';
export const PULL_LIMIT = 100;

interface PushResult {
  operationId: string;
  status?: string;
  alreadyProcessed?: boolean;
}

/** "018f3a5b-", up to nine random base-36 characters, "-0000". */
export function newOperationId(): string {
  return `018f3a5b-${Math.random().toString(36).substring(2, 11)}-0000`;
}

function isDelivered(result: PushResult): boolean {
  return result.status === 'SYNCED' || result.alreadyProcessed === true;
}

/** The `data` of a 2xx answer marked success, or undefined when not marked success. */
function successData(text: string): unknown {
  const parsed = parseBody(text);
  if (!parsed.json) throw parsed.error;
  const envelope = parsed.value as { success?: unknown; data?: unknown } | null;
  if (envelope?.success !== true) return undefined;
  if (envelope.data === undefined || envelope.data === null) throw new Error('Sync answer marked success carries no data');
  return envelope.data;
}

export interface SyncEngineOptions {
  store?: LocalStore;
  /** Key-value storage holding the cursor and the login token; localStorage by default. */
  storage?: Storage;
  /** Leave the timer and network events off (tests drive passes themselves). */
  autoStart?: boolean;
  intervalMs?: number;
}

export class ClientSyncEngine {
  readonly apiBaseUrl: string;
  private status: SyncStatus;
  private readonly listeners = new Set<ConnectivityListener>();
  private syncInProgress = false;
  private readonly store: LocalStore;
  private readonly storage: Storage;
  private readonly intervalMs: number;
  private timer: ReturnType<typeof setInterval> | undefined;

  private readonly onOnline = () => {
    this.updateStatus('ONLINE');
    void this.triggerSync();
  };
  private readonly onOffline = () => this.updateStatus('OFFLINE');

  constructor(options: SyncEngineOptions = {}) {
    this.apiBaseUrl = apiUrl('/api/v1');
    this.store = options.store ?? localStore;
    this.storage = options.storage ?? globalThis.localStorage;
    this.intervalMs = options.intervalMs ?? SYNC_INTERVAL_MS;
    this.status = typeof navigator !== 'undefined' && navigator.onLine === false ? 'OFFLINE' : 'ONLINE';
    if (options.autoStart ?? true) this.start();
  }

  /** Starts the timer and listens to the network signal. */
  start(): void {
    if (this.timer !== undefined) return;
    globalThis.addEventListener?.('online', this.onOnline);
    globalThis.addEventListener?.('offline', this.onOffline);
    this.timer = setInterval(() => {
      if (this.status !== 'OFFLINE') void this.triggerSync();
    }, this.intervalMs);
  }

  /** Stops the timer and the network listeners. */
  stop(): void {
    if (this.timer !== undefined) clearInterval(this.timer);
    this.timer = undefined;
    globalThis.removeEventListener?.('online', this.onOnline);
    globalThis.removeEventListener?.('offline', this.onOffline);
  }

  getStatus(): SyncStatus {
    return this.status;
  }

  subscribe(listener: ConnectivityListener): () => void {
    this.listeners.add(listener);
    void this.store.getOutboxQueue().then((queue) => {
      if (this.listeners.has(listener)) listener({ status: this.status, pendingCount: queue.length });
    });
    return () => {
      this.listeners.delete(listener);
    };
  }

  async enqueueMutation(
    entityType: string,
    entityId: string | null,
    action: string,
    idempotencyKey: string,
    payload: Record<string, unknown>,
  ): Promise<void> {
    const operation: OutboxOperation = {
      operationId: newOperationId(),
      entityType,
      entityId,
      action,
      idempotencyKey,
      payload,
      clientTimestamp: new Date().toISOString(),
    };
    await this.store.saveOutboxOperation(operation);
    await this.notify();
    void this.triggerSync();
  }

  getPendingQueue(): Promise<OutboxOperation[]> {
    return this.store.getOutboxQueue();
  }

  getLastCursor(): string | null {
    try {
      return this.storage.getItem(SYNC_CURSOR_KEY);
    } catch {
      return null;
    }
  }

  saveLastCursor(cursor: string | null | undefined): void {
    if (cursor) this.storage.setItem(SYNC_CURSOR_KEY, cursor);
  }

  // Each pass uses the token stored at that moment.
  private readToken(): string | null {
    try {
      return this.storage.getItem(AUTH_TOKEN_KEY);
    } catch {
      return null;
    }
  }

  updateStatus(status: SyncStatus): void {
    this.status = status;
    void this.notify();
  }

  async notify(): Promise<void> {
    const pendingCount = (await this.store.getOutboxQueue()).length;
    const state: ConnectivityState = { status: this.status, pendingCount };
    for (const listener of [...this.listeners]) listener(state);
  }

  /** One pass; never raises. */
  async triggerSync(): Promise<void> {
    if (this.syncInProgress || this.status === 'OFFLINE') return;
    this.syncInProgress = true;
    this.updateStatus('SYNCING');
    try {
      const queue = await this.store.getOutboxQueue();
      const token = this.readToken();
      if (token) {
        if (queue.length > 0) await this.push(queue, token);
        await this.pull(token);
      }
      this.updateStatus('ONLINE');
    } catch (error) {
      console.error('[ClientSyncEngine] Network or sync error:', error);
      this.updateStatus('SYNC_ERROR');
    } finally {
      this.syncInProgress = false;
    }
  }

  private post(path: string, token: string, body: unknown) {
    return sendRequest(`${this.apiBaseUrl}${path}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify(body),
    });
  }

  private async push(operations: OutboxOperation[], token: string): Promise<void> {
    const answer = await this.post('/sync/push', token, {
      clientId: SYNC_CLIENT_ID,
      deviceName: (typeof navigator !== 'undefined' && navigator.userAgent) || 'WEB',
      operations,
    });
    // A refused push (any non-2xx) is not an error: everything stays queued.
    if (!answer.ok) return;
    const data = successData(answer.text) as { results?: unknown } | undefined;
    if (!data || !Array.isArray(data.results)) return;
    const delivered = (data.results as PushResult[]).filter(isDelivered).map((result) => result.operationId);
    if (delivered.length > 0) await this.store.removeOutboxOperations(delivered);
  }

  private async pull(token: string): Promise<void> {
    const answer = await this.post('/sync/pull', token, {
      clientId: SYNC_CLIENT_ID,
      lastSyncCursor: this.getLastCursor(),
      limit: PULL_LIMIT,
    });
    if (!answer.ok) return;
    const data = successData(answer.text) as { newCursor?: unknown } | undefined;
    if (data && typeof data.newCursor === 'string') this.saveLastCursor(data.newCursor);
  }
}

/** The client's one sync engine; its timer runs for the life of the page. */
export const syncEngine = new ClientSyncEngine();

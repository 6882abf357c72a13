import { apiUrl } from '../api/url';
import { noteRefusedToken, onServiceSignal, type ServiceSignal } from '../api/serviceSignals';
import { envelopeMessage, parseBody, sendRequest, type RawAnswer } from '../api/transport';
import { AUTH_TOKEN_KEY } from '../auth/session';
import { localStore, type LocalStore, type OutboxOperation, type PushOutcome, type PushOutcomes } from '../store/localStore';

// Delivers the writes queued while the service was out of reach. Every pass
// pushes the whole outbox, drops what the service confirms, then pulls to move
// the change cursor forward. One pass at a time; triggers during a pass are
// dropped, the timer brings the next one.
//
// The service runs on this computer, so the network signal does not stop the
// passes: it only sets the header to OFFLINE, which stays until a pass reaches
// the service. What the service says about each operation it did not take is
// kept beside the outbox for the pending operations panel.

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
  message?: unknown;
}

/** A queued operation with what the service said about it last, if anything. */
export interface PendingOperation {
  operation: OutboxOperation;
  lastPush: PushOutcome | null;
}

/** Push states in which the service refused the operation itself; it will not take it unchanged. */
export const REFUSED_PUSH_STATES: ReadonlySet<string> = new Set(['REJECTED', 'FORBIDDEN', 'FAILED']);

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

/** The envelope's message of a refused answer, when it is JSON and has one. */
function refusalMessage(answer: RawAnswer): string | null {
  const parsed = parseBody(answer.text);
  return parsed.json ? envelopeMessage(parsed.value) : null;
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
  private currentPass: Promise<void> | null = null;
  private stopSignals: (() => void) | undefined;

  private readonly onOnline = () => {
    this.updateStatus('ONLINE');
    void this.triggerSync();
  };
  private readonly onOffline = () => this.updateStatus('OFFLINE');
  // What the screens' own requests learn about the service reaches the header at once.
  private readonly onSignal = (signal: ServiceSignal) => {
    if (signal === 'unreachable' && this.status !== 'OFFLINE') this.updateStatus('OFFLINE');
    else if (signal === 'reachable' && !this.syncInProgress && (this.status === 'OFFLINE' || this.status === 'SYNC_ERROR'))
      void this.triggerSync();
  };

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
    this.stopSignals = onServiceSignal(this.onSignal);
    this.timer = setInterval(() => void this.triggerSync(), this.intervalMs);
  }

  /** Stops the timer and the network listeners. */
  stop(): void {
    if (this.timer !== undefined) clearInterval(this.timer);
    this.timer = undefined;
    this.stopSignals?.();
    this.stopSignals = undefined;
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

  /** The outbox in the order it was queued, each operation with its last push outcome. */
  async getPendingOperations(): Promise<PendingOperation[]> {
    const [queue, outcomes] = await Promise.all([this.store.getOutboxQueue(), this.store.getPushOutcomes()]);
    return queue
      .map((operation) => ({ operation, lastPush: outcomes[operation.operationId] ?? null }))
      .sort((a, b) => a.operation.clientTimestamp.localeCompare(b.operation.clientTimestamp));
  }

  /**
   * Replaces a queued operation with a new one carrying `payload` under a new
   * key, then starts a pass. Waits for a running pass first, so an operation
   * that pass delivered is never sent a second time in its new form: then the
   * result is false and nothing changes.
   */
  async replaceMutation(operationId: string, idempotencyKey: string, payload: Record<string, unknown>): Promise<boolean> {
    await this.currentPass;
    const queue = await this.store.getOutboxQueue();
    const old = queue.find((op) => op.operationId === operationId);
    if (!old) return false;
    const operation: OutboxOperation = {
      ...old,
      operationId: newOperationId(),
      idempotencyKey,
      payload,
      clientTimestamp: new Date().toISOString(),
    };
    await this.store.replaceOutboxOperation(operationId, operation);
    await this.forgetOutcomes([operationId]);
    await this.notify();
    void this.triggerSync();
    return true;
  }

  /** Drops a queued operation for good, after a running pass has ended. */
  async discardMutation(operationId: string): Promise<void> {
    await this.currentPass;
    await this.store.removeOutboxOperations([operationId]);
    await this.forgetOutcomes([operationId]);
    await this.notify();
  }

  private async forgetOutcomes(operationIds: readonly string[]): Promise<void> {
    const outcomes = await this.store.getPushOutcomes();
    for (const id of operationIds) delete outcomes[id];
    await this.store.setPushOutcomes(outcomes);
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
  triggerSync(): Promise<void> {
    if (this.syncInProgress) return Promise.resolve();
    this.syncInProgress = true;
    const pass = this.runPass().finally(() => {
      this.syncInProgress = false;
      this.currentPass = null;
    });
    this.currentPass = pass;
    return pass;
  }

  /** A pass at the user's request: waits for a running pass, then runs one of its own. */
  async syncNow(): Promise<void> {
    await this.currentPass;
    await this.triggerSync();
  }

  private async runPass(): Promise<void> {
    // While OFFLINE the header keeps saying so until the service answers.
    const offline = this.status === 'OFFLINE';
    if (!offline) this.updateStatus('SYNCING');
    try {
      const queue = await this.store.getOutboxQueue();
      const token = this.readToken();
      if (token && queue.length > 0) {
        if (!(await this.push(queue, token))) {
          this.updateStatus('ONLINE');
          return;
        }
      }
      if (token) await this.pull(token);
      if (token || !offline) this.updateStatus('ONLINE');
    } catch (error) {
      console.error('[ClientSyncEngine] Network or sync error:', error);
      // A screen's request may have found the service gone while this pass ran.
      this.updateStatus(offline || this.status === 'OFFLINE' ? 'OFFLINE' : 'SYNC_ERROR');
    }
  }

  private post(path: string, token: string, body: unknown) {
    return sendRequest(`${this.apiBaseUrl}${path}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify(body),
    });
  }

  /**
   * Sends the outbox; false when the service refused the session itself (the
   * session has then ended and the pass goes no further).
   */
  private async push(operations: OutboxOperation[], token: string): Promise<boolean> {
    const answer = await this.post('/sync/push', token, {
      clientId: SYNC_CLIENT_ID,
      deviceName: (typeof navigator !== 'undefined' && navigator.userAgent) || 'WEB',
      operations,
    });
    if (answer.status === 401) {
      noteRefusedToken(token);
      return false;
    }
    // A refused push stays queued as a whole; each operation keeps the reason.
    if (!answer.ok) {
      await this.recordOutcomes(operations, () => ({ state: 'FAILED', message: refusalMessage(answer) }));
      return true;
    }
    const data = successData(answer.text) as { results?: unknown } | undefined;
    if (!data || !Array.isArray(data.results)) return true;
    const results = new Map((data.results as PushResult[]).filter((r) => r && typeof r === 'object').map((r) => [r.operationId, r]));
    const delivered = [...results.values()].filter(isDelivered).map((result) => result.operationId);
    if (delivered.length > 0) await this.store.removeOutboxOperations(delivered);
    await this.recordOutcomes(operations, (operation) => {
      const result = results.get(operation.operationId);
      if (!result || isDelivered(result)) return undefined;
      return { state: result.status || 'REJECTED', message: typeof result.message === 'string' && result.message ? result.message : null };
    });
    return true;
  }

  /** Stores the outcome of each operation still queued; operations without a new one keep their last. */
  private async recordOutcomes(
    pushed: OutboxOperation[],
    outcomeOf: (operation: OutboxOperation) => Omit<PushOutcome, 'at'> | undefined,
  ): Promise<void> {
    const [queue, previous] = await Promise.all([this.store.getOutboxQueue(), this.store.getPushOutcomes()]);
    const at = new Date().toISOString();
    const queued = new Set(queue.map((op) => op.operationId));
    const outcomes: PushOutcomes = {};
    for (const [id, outcome] of Object.entries(previous)) if (queued.has(id)) outcomes[id] = outcome;
    for (const operation of pushed) {
      const outcome = queued.has(operation.operationId) ? outcomeOf(operation) : undefined;
      if (outcome) outcomes[operation.operationId] = { ...outcome, at };
    }
    await this.store.setPushOutcomes(outcomes);
  }

  private async pull(token: string): Promise<void> {
    const answer = await this.post('/sync/pull', token, {
      clientId: SYNC_CLIENT_ID,
      lastSyncCursor: this.getLastCursor(),
      limit: PULL_LIMIT,
    });
    if (answer.status === 401) {
      noteRefusedToken(token);
      return;
    }
    if (!answer.ok) return;
    const data = successData(answer.text) as { newCursor?: unknown } | undefined;
    if (data && typeof data.newCursor === 'string') this.saveLastCursor(data.newCursor);
  }
}

/** The client's one sync engine; its timer runs for the life of the page. */
export const syncEngine = new ClientSyncEngine();

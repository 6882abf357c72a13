export { ClientSyncEngine, syncEngine, newOperationId, SYNC_CURSOR_KEY, SYNC_INTERVAL_MS, SYNC_CLIENT_ID, PULL_LIMIT } from './syncEngine';
export { REFUSED_PUSH_STATES } from './syncEngine';
export type { SyncStatus, ConnectivityState, ConnectivityListener, SyncEngineOptions, PendingOperation } from './syncEngine';

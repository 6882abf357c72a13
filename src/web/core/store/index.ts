export {
  LocalStore,
  localStore,
  DB_NAME,
  DB_VERSION,
  OUTBOX_STORE,
  CACHE_STORE,
  SYNC_METADATA_STORE,
  OUTBOX_QUEUE_KEY,
  CACHE_KEY_PREFIX,
  PUSH_RESULTS_KEY,
} from './localStore';
export type { OutboxOperation, PushOutcome, PushOutcomes, CachedQuery, JsonValue, StoreMode, LocalStoreOptions } from './localStore';

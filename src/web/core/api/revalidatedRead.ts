// A list kept on this device and revalidated by its ETag: the screen shows the
// kept copy at once, then asks the service whether it changed. An unchanged
// list costs one 304; a changed one replaces the copy.
import { localStore, type LocalStore } from '../store/localStore';
import { directRequestWith, type DirectResult } from './directRequest';
import { queryKeyFor } from './url';

/** What is kept of a list between visits. */
export interface KeptList<T> {
  data: T;
  etag: string | null;
}

function keyOf(path: string): string {
  return `revalidated:${queryKeyFor(path)}`;
}

/** The copy kept from an earlier visit of this signed-in session, or null. */
export async function readKept<T>(path: string, store: LocalStore = localStore): Promise<KeptList<T> | null> {
  const kept = await store.getCachedQuery<KeptList<T>>(keyOf(path));
  return kept && typeof kept === 'object' && 'data' in kept ? kept : null;
}

/** Forgets the kept copy (after a write whose effect the next read must show). */
export async function forgetKept(path: string, store: LocalStore = localStore): Promise<void> {
  try {
    await store.setCachedQuery(keyOf(path), null);
  } catch {
    // Only the next visit's first paint uses it; the read that follows corrects it.
  }
}

/** The service's answer to a revalidation. */
export type Revalidation<T> = { kind: 'unchanged' } | { kind: 'fresh'; data: T } | Exclude<DirectResult<T>, { kind: 'ok' }>;

/**
 * Asks for the list with the kept copy's ETag. 304 means the kept copy still
 * holds; a new answer is kept with its ETag for the next visit.
 */
export async function revalidate<T>(
  path: string,
  token: string,
  kept: KeptList<T> | null,
  signal?: AbortSignal,
  store: LocalStore = localStore,
): Promise<Revalidation<T>> {
  const { result, status, etag } = await directRequestWith<T>(
    path,
    { token, ...(signal ? { signal } : {}) },
    kept?.etag ? { 'If-None-Match': kept.etag } : {},
  );
  if (status === 304 && kept) return { kind: 'unchanged' };
  if (result.kind !== 'ok') return result;
  try {
    await store.setCachedQuery(keyOf(path), { data: result.data, etag } satisfies KeptList<T>);
  } catch {
    // A copy that could not be kept only costs the next visit its head start.
  }
  return { kind: 'fresh', data: result.data };
}

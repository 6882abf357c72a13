import { readStoredToken } from '../auth/session';
import { localStore, type LocalStore } from '../store/localStore';
import { ApiError } from './ApiError';
import { bearerToken, emitServiceSignal, noteAnswer } from './serviceSignals';
import { envelopeMessage, parseBody, sendRequest, type RawAnswer } from './transport';
import { apiUrl, queryKeyFor } from './url';

// Reads remember their last good answer and fall back to it when the service
// cannot be reached; writes clear the cached read of their own path. An HTTP
// error is an answer, not an outage: it raises ApiError and leaves the cache alone.

/** What a read resolves with. `_isOfflineCache` tells a cached copy from a fresh answer. */
export interface ReadResult<T> {
  data: T;
  _isOfflineCache: boolean;
}

/**
 * Options of one request: passed through to fetch (the method is always the
 * operation's own), or a login token as text, which is the same as passing
 * { headers: { Authorization: 'Bearer ' + token } }.
 */
export type ApiRequestOptions = RequestInit | string | null | undefined;

type HeaderList = Record<string, string>;

// Later entries replace earlier ones of the same name, whatever their case.
function mergeHeaders(...lists: Array<HeadersInit | undefined>): HeaderList {
  const merged = new Map<string, [string, string]>();
  for (const list of lists) {
    if (!list) continue;
    const entries = list instanceof Headers ? [...list.entries()] : Array.isArray(list) ? list : Object.entries(list);
    for (const [name, value] of entries) {
      if (name === undefined || value === undefined) continue;
      merged.set(name.toLowerCase(), [name, value]);
    }
  }
  return Object.fromEntries(merged.values());
}

function toRequestInit(options: ApiRequestOptions): RequestInit {
  if (typeof options === 'string') return { headers: { Authorization: `Bearer ${options}` } };
  return options ?? {};
}

/** Headers of every apiClient request: JSON type, the stored token, then the caller's own. */
export function buildHeaders(options: RequestInit): HeaderList {
  const token = readStoredToken();
  return mergeHeaders({ 'Content-Type': 'application/json' }, token ? { Authorization: `Bearer ${token}` } : undefined, options.headers);
}

function httpError(answer: RawAnswer): ApiError {
  const parsed = parseBody(answer.text);
  const body = parsed.json ? parsed.value : null;
  return new ApiError(envelopeMessage(body) ?? `HTTP error ${answer.status}`, answer.status, body);
}

function unwrap(body: unknown): unknown {
  if (body !== null && typeof body === 'object' && !Array.isArray(body) && 'data' in body) {
    return (body as { data: unknown }).data;
  }
  return body;
}

export class ApiClient {
  constructor(private readonly store: LocalStore = localStore) {}

  async get<T = unknown>(path: string, options?: ApiRequestOptions): Promise<ReadResult<T>> {
    const url = apiUrl(path);
    const queryKey = queryKeyFor(path);
    const init = toRequestInit(options);
    const request: RequestInit = { ...init, method: 'GET', headers: buildHeaders(init) };

    let answer: RawAnswer;
    try {
      answer = await sendRequest(url, request);
    } catch (error) {
      emitServiceSignal('unreachable');
      return this.fromCache<T>(url, queryKey, error);
    }
    noteAnswer(answer.status, bearerToken(request.headers as Record<string, string>));
    if (!answer.ok) throw httpError(answer);

    try {
      const parsed = parseBody(answer.text);
      if (!parsed.json) throw parsed.error;
      const data = unwrap(parsed.value) as T;
      await this.store.setCachedQuery(queryKey, data);
      return { data, _isOfflineCache: false };
    } catch (error) {
      return this.fromCache<T>(url, queryKey, error);
    }
  }

  /** Resolves with the whole envelope; clears the cached read of the same path. */
  async post<T = unknown>(path: string, body: unknown, options?: ApiRequestOptions): Promise<T> {
    const init = toRequestInit(options);
    const headers = buildHeaders(init);
    let answer: RawAnswer;
    try {
      answer = await sendRequest(apiUrl(path), { ...init, method: 'POST', headers, body: JSON.stringify(body) });
    } catch (error) {
      emitServiceSignal('unreachable');
      throw error;
    }
    noteAnswer(answer.status, bearerToken(headers));
    if (!answer.ok) throw httpError(answer);
    const result = JSON.parse(answer.text) as T;
    await this.invalidateCache(path);
    return result;
  }

  /** Marks the cached read of a path as gone; never raises. */
  async invalidateCache(path: string): Promise<void> {
    try {
      await this.store.setCachedQuery(queryKeyFor(path), null);
    } catch {
      // A stale entry is only shown while the service is unreachable.
    }
  }

  private async fromCache<T>(url: string, queryKey: string, error: unknown): Promise<ReadResult<T>> {
    console.warn(`[apiClient] Network GET request failed for ${url}. Attempting IndexedDB read cache fallback...`);
    const cached = await this.store.getCachedQuery<T>(queryKey);
    if (cached === null) throw error;
    console.log(`[apiClient] Returning IndexedDB cached data for ${queryKey}`);
    return { data: cached, _isOfflineCache: true };
  }
}

/** The client's one API client, backed by the client's one store. */
export const apiClient = new ApiClient();

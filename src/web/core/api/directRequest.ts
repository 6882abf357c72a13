import { envelopeMessage, parseBody, sendRequest, type Envelope } from './transport';
import { emitServiceSignal, noteAnswer } from './serviceSignals';
import { apiUrl } from './url';

// The one way screens send a request whose envelope they read themselves,
// whatever the status: no cache, no ApiError. It never throws; the result
// tells an answer from a service that could not be reached or sent no JSON.

export interface DirectRequestOptions {
  /** The login token; sent as "Authorization: Bearer <token>" when present. */
  token?: string | null;
  /** GET by default. */
  method?: string;
  /** Sent as JSON text with "Content-Type: application/json" when present. */
  body?: unknown;
  signal?: AbortSignal;
}

export type DirectResult<T = unknown> =
  /** A 2xx answer whose envelope has `success: true`. */
  | { kind: 'ok'; status: number; data: T; envelope: Envelope<T> }
  /** Any other JSON answer; `message` is the envelope's `error.message`, or null. */
  | { kind: 'refused'; status: number; message: string | null; envelope: unknown }
  /** The service could not be reached, or did not answer in time. */
  | { kind: 'unreachable'; error: unknown }
  /** The answer's body was not JSON. */
  | { kind: 'not-json'; status: number };

export async function directRequest<T = unknown>(path: string, options: DirectRequestOptions = {}): Promise<DirectResult<T>> {
  return (await directRequestWith<T>(path, options)).result;
}

/** An answer with what a revalidating read also needs: the raw status (304) and the ETag. */
export interface DirectExchange<T> {
  result: DirectResult<T>;
  status: number | null;
  etag: string | null;
}

/** The same request with extra headers (If-None-Match), keeping the status and the ETag. */
export async function directRequestWith<T = unknown>(
  path: string,
  options: DirectRequestOptions = {},
  extraHeaders: Record<string, string> = {},
): Promise<DirectExchange<T>> {
  const headers: Record<string, string> = { ...extraHeaders };
  if (options.body !== undefined) headers['Content-Type'] = 'application/json';
  if (options.token) headers['Authorization'] = `Bearer ${options.token}`;
  const init: RequestInit = { method: options.method ?? 'GET', headers };
  if (options.body !== undefined) init.body = JSON.stringify(options.body);
  if (options.signal) init.signal = options.signal;

  let answer;
  try {
    answer = await sendRequest(apiUrl(path), init);
  } catch (error) {
    // A request its caller called off says nothing about the service.
    if (!options.signal?.aborted) emitServiceSignal('unreachable');
    return { result: { kind: 'unreachable', error }, status: null, etag: null };
  }
  noteAnswer(answer.status, options.token);
  const exchange = (result: DirectResult<T>): DirectExchange<T> => ({ result, status: answer.status, etag: answer.etag ?? null });
  const parsed = parseBody(answer.text);
  if (!parsed.json) return exchange({ kind: 'not-json', status: answer.status });
  const envelope = parsed.value;
  if (answer.ok && envelope !== null && typeof envelope === 'object' && (envelope as Envelope).success === true) {
    const ok = envelope as Envelope<T>;
    return exchange({ kind: 'ok', status: answer.status, data: ok.data as T, envelope: ok });
  }
  return exchange({ kind: 'refused', status: answer.status, message: envelopeMessage(envelope), envelope });
}

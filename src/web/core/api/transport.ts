// One request to the service with a bounded wait. A request the service accepts
// and never answers would otherwise hold its caller until the web view gives
// up, and keep a read from falling back to its cached copy.

export const DEFAULT_REQUEST_TIMEOUT_MS = 20_000;

/** The time-out from the build setting VITE_QIMO_REQUEST_TIMEOUT_MS (default 20 s). */
export function requestTimeoutMs(): number {
  const configured = Number(import.meta.env.VITE_QIMO_REQUEST_TIMEOUT_MS);
  return Number.isFinite(configured) && configured > 0 ? configured : DEFAULT_REQUEST_TIMEOUT_MS;
}

export class RequestTimeoutError extends Error {
  override readonly name = 'RequestTimeoutError';
  constructor(
    readonly url: string,
    readonly timeoutMs: number,
  ) {
    super(`No answer from ${url} within ${timeoutMs} ms`);
  }
}

/** A whole answer: status and body text, read within the time-out. */
export interface RawAnswer {
  status: number;
  ok: boolean;
  text: string;
  /** The answer's ETag, when it sent one (lists the service may answer 304 to). */
  etag?: string | null;
}

export async function sendRequest(url: string, init: RequestInit = {}, timeoutMs = requestTimeoutMs()): Promise<RawAnswer> {
  const controller = new AbortController();
  const callerSignal = init.signal;
  const forwardAbort = () => controller.abort(callerSignal?.reason);
  if (callerSignal?.aborted) forwardAbort();
  callerSignal?.addEventListener('abort', forwardAbort, { once: true });

  let timer: ReturnType<typeof setTimeout> | undefined;
  const timedOut = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      const error = new RequestTimeoutError(url, timeoutMs);
      controller.abort(error);
      reject(error);
    }, timeoutMs);
  });

  const exchange = async (): Promise<RawAnswer> => {
    const response = await fetch(url, { ...init, signal: controller.signal });
    const text = await response.text();
    return { status: response.status, ok: response.ok, text, etag: response.headers?.get?.('ETag') ?? null };
  };

  try {
    // The race also covers a fetch that ignores its abort signal.
    return await Promise.race([exchange(), timedOut]);
  } finally {
    clearTimeout(timer);
    callerSignal?.removeEventListener('abort', forwardAbort);
  }
}

export type ParsedBody = { json: true; value: unknown } | { json: false; error: unknown };

/** Parses a body as JSON; an empty body is not JSON. */
export function parseBody(text: string): ParsedBody {
  try {
    return { json: true, value: JSON.parse(text) as unknown };
  } catch (error) {
    return { json: false, error };
  }
}

/** The envelope of every service answer. */
export interface Envelope<T = unknown> {
  success: boolean;
  data?: T;
  error?: { message?: string; [field: string]: unknown };
  [field: string]: unknown;
}

/** The envelope's `error.message` when it carries a non-empty text, else null. */
export function envelopeMessage(body: unknown): string | null {
  if (body === null || typeof body !== 'object') return null;
  const error = (body as { error?: unknown }).error;
  if (error === null || typeof error !== 'object') return null;
  const message = (error as { message?: unknown }).message;
  return typeof message === 'string' && message !== '' ? message : null;
}

import { clearSession, readStoredToken } from '../auth/session';

// What every request learns about the service beyond its own answer: whether
// the service could be reached at all, and whether it still accepts the
// session's token. The header and the session listen here, so that no screen
// has to pass these on by itself.

export type ServiceSignal =
  /** A request got no answer: the service is not running or not reachable. */
  | 'unreachable'
  /** A request got an answer, whatever its status. */
  | 'reachable'
  /** The service refused the stored token; the session has been ended. */
  | 'session-refused';

export type ServiceSignalListener = (signal: ServiceSignal) => void;

const listeners = new Set<ServiceSignalListener>();

export function onServiceSignal(listener: ServiceSignalListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function emitServiceSignal(signal: ServiceSignal): void {
  for (const listener of [...listeners]) {
    try {
      listener(signal);
    } catch (error) {
      console.error('[apiClient] Service signal listener failed:', error);
    }
  }
}

/**
 * A 401 for a request that carried the stored token ends the session as a
 * sign-out does (the outbox, cache and cursor stay). An answer for a token
 * that is no longer the stored one (a request sent before a new sign-in) is
 * ignored.
 */
export function noteRefusedToken(sentToken: string | null | undefined): void {
  if (!sentToken || sentToken !== readStoredToken()) return;
  clearSession();
  emitServiceSignal('session-refused');
}

/** Reports what one request's outcome says about the service and the session. */
export function noteAnswer(status: number, sentToken: string | null | undefined): void {
  emitServiceSignal('reachable');
  if (status === 401) noteRefusedToken(sentToken);
}

/** The token of an "Authorization: Bearer …" header, or null. */
export function bearerToken(headers: Record<string, string>): string | null {
  for (const [name, value] of Object.entries(headers)) {
    if (name.toLowerCase() === 'authorization' && value.startsWith('Bearer ')) return value.slice('Bearer '.length);
  }
  return null;
}

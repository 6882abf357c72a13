// The one stand-in for the service at the network boundary of the web
// client's tests: routes "METHOD /path" (with its query, or without one to
// answer any query) to an envelope, a body that is not JSON, a refused
// connection or an answer held back, and records every request it was sent.
import { vi } from 'vitest';

export interface SentRequest {
  method: string;
  /** The path with its query. */
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

/**
 * What a route answers: a JSON body (status 200 unless given), a body that is
 * not JSON, no answer at all, or an answer that waits for a promise.
 */
export type FakeAnswer =
  | { status?: number; body: unknown; headers?: Record<string, string> }
  | { status?: number; text: string; headers?: Record<string, string> }
  | 'unreachable'
  | { hold: Promise<FakeAnswer> };

export type FakeRoute = FakeAnswer | ((request: SentRequest) => FakeAnswer);

export const ok = (data: unknown, status = 200): FakeAnswer => ({ status, body: { success: true, data } });

/** A refusal envelope: the status first, then the service's message when it sends one. */
export const refused = (status = 400, message?: string): FakeAnswer => ({
  status,
  body: message === undefined ? { success: false } : { success: false, error: { message } },
});

export interface FakeService {
  /** Sets (or replaces) the answer to "METHOD /path?query" or, for any query, "METHOD /path". */
  on(route: string, answer: FakeRoute): void;
  /** Every request sent so far, in order. */
  requests: SentRequest[];
  /** The requests sent to one route, in order. */
  to(route: string): SentRequest[];
  /** Requests sent with a method other than GET. */
  writes(): SentRequest[];
  /** The most requests that were waiting for an answer at the same time. */
  maxInFlight(): number;
}

const pathOnly = (path: string) => path.split('?')[0]!;
const matches = (request: SentRequest, route: string) =>
  route === `${request.method} ${request.path}` || route === `${request.method} ${pathOnly(request.path)}`;

/** Installs a fetch stub; a request without a route answers 404 with a refusal. */
export function fakeService(initial: Record<string, FakeRoute> = {}): FakeService {
  const routes = new Map<string, FakeRoute>(Object.entries(initial));
  const requests: SentRequest[] = [];
  let inFlight = 0;
  let maxInFlight = 0;

  async function respond(answer: FakeAnswer): Promise<Response> {
    if (answer === 'unreachable') throw new TypeError('Failed to fetch');
    if ('hold' in answer) return respond(await answer.hold);
    const status = answer.status ?? 200;
    const headers = { 'Content-Type': 'application/json', ...answer.headers };
    // 304 (a revalidated list) carries no body.
    if (status === 304) return new Response(null, { status, headers });
    const text = 'text' in answer ? answer.text : JSON.stringify(answer.body);
    return new Response(text, { status, headers });
  }

  const fetchStub = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url, 'http://127.0.0.1');
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((value, name) => {
      headers[name] = value;
    });
    const request: SentRequest = {
      method: (init.method ?? 'GET').toUpperCase(),
      path: url.pathname + url.search,
      headers,
      body: typeof init.body === 'string' ? (JSON.parse(init.body) as unknown) : undefined,
    };
    // An aborted request fails as fetch does, before or while it waits.
    const aborted = () => new DOMException('The operation was aborted.', 'AbortError');
    if (init.signal?.aborted) throw aborted();
    requests.push(request);
    inFlight += 1;
    maxInFlight = Math.max(maxInFlight, inFlight);
    try {
      // Answer on a later turn, as a network would, so overlapping requests show.
      await new Promise((resolve) => setTimeout(resolve, 0));
      if (init.signal?.aborted) throw aborted();
      const route = routes.get(`${request.method} ${request.path}`) ?? routes.get(`${request.method} ${pathOnly(request.path)}`);
      const answer = route === undefined ? refused(404, 'not found') : typeof route === 'function' ? route(request) : route;
      return await respond(answer);
    } finally {
      inFlight -= 1;
    }
  });
  vi.stubGlobal('fetch', fetchStub);

  return {
    on(route, answer) {
      routes.set(route, answer);
    },
    requests,
    to: (route) => requests.filter((request) => matches(request, route)),
    writes: () => requests.filter((request) => request.method !== 'GET'),
    maxInFlight: () => maxInFlight,
  };
}

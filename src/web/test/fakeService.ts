// A stand-in for the service at the network boundary: component tests route
// fetch by method and path and read back what the screen sent.
import { vi } from 'vitest';

export interface SentRequest {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

/** What a route answers: an envelope (status 200 unless given), a non-JSON body, or no answer at all. */
export type FakeAnswer =
  | { status?: number; body: unknown }
  | { status?: number; text: string }
  | 'unreachable';

export type FakeRoute = FakeAnswer | ((request: SentRequest) => FakeAnswer);

export const ok = (data: unknown): FakeAnswer => ({ body: { success: true, data } });
export const refused = (message?: string, status = 400): FakeAnswer => ({
  status,
  body: message === undefined ? { success: false } : { success: false, error: { message } },
});

export interface FakeService {
  /** Sets (or replaces) the answer to "METHOD /path?query". */
  on(route: string, answer: FakeRoute): void;
  /** Every request sent so far, in order. */
  requests: SentRequest[];
  /** Requests sent with a method other than GET. */
  writes(): SentRequest[];
  /** The most requests that were waiting for an answer at the same time. */
  maxInFlight(): number;
}

/** Installs a fetch stub; a request without a route answers 404 with a refusal. */
export function fakeService(): FakeService {
  const routes = new Map<string, FakeRoute>();
  const requests: SentRequest[] = [];
  let inFlight = 0;
  let maxInFlight = 0;

  const fetchStub = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(typeof input === 'string' ? input : input instanceof URL ? input.href : input.url, 'http://127.0.0.1');
    const method = (init.method ?? 'GET').toUpperCase();
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((value, name) => {
      headers[name] = value;
    });
    const request: SentRequest = {
      method,
      path: url.pathname + url.search,
      headers,
      body: typeof init.body === 'string' ? (JSON.parse(init.body) as unknown) : undefined,
    };
    requests.push(request);
    inFlight += 1;
    maxInFlight = Math.max(maxInFlight, inFlight);
    // Answer on a later turn, as a network would, so overlapping requests show.
    await new Promise((resolve) => setTimeout(resolve, 0));
    inFlight -= 1;

    const route = routes.get(`${method} ${request.path}`);
    const answer: FakeAnswer = route === undefined ? refused('not found', 404) : typeof route === 'function' ? route(request) : route;
    if (answer === 'unreachable') throw new TypeError('Failed to fetch');
    const text = 'text' in answer ? answer.text : JSON.stringify(answer.body);
    return new Response(text, { status: answer.status ?? 200, headers: { 'Content-Type': 'application/json' } });
  });
  vi.stubGlobal('fetch', fetchStub);

  return {
    on(route, answer) {
      routes.set(route, answer);
    },
    requests,
    writes: () => requests.filter((r) => r.method !== 'GET'),
    maxInFlight: () => maxInFlight,
  };
}

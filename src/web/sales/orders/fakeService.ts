// A stand-in for the service at the network boundary of the sales screens'
// tests: routes "METHOD /path" to a JSON answer, a body that is not JSON, or a
// refused connection, and records every request the screens send.
import { vi } from 'vitest';

export type Reply =
  | { status: number; json: unknown }
  | { status: number; text: string }
  | 'unreachable'
  /** Never answers until `release` is called. */
  | { hold: Promise<Reply> };

export interface SentRequest {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

export const ok = (data: unknown, status = 200): Reply => ({ status, json: { success: true, data } });
export const refused = (status: number, message?: string): Reply => ({
  status,
  json: message === undefined ? { success: false } : { success: false, error: { message } },
});

export function fakeService(initial: Record<string, Reply> = {}) {
  const routes = new Map<string, Reply>(Object.entries(initial));
  const sent: SentRequest[] = [];

  async function answer(reply: Reply): Promise<Response> {
    if (reply === 'unreachable') throw new TypeError('Failed to fetch');
    if ('hold' in reply) return answer(await reply.hold);
    const text = 'json' in reply ? JSON.stringify(reply.json) : reply.text;
    return new Response(text, { status: reply.status });
  }

  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit = {}) => {
      const method = init.method ?? 'GET';
      const path = new URL(url, 'http://127.0.0.1').pathname;
      const headers = Object.fromEntries(new Headers(init.headers).entries());
      const body = typeof init.body === 'string' ? (JSON.parse(init.body) as unknown) : undefined;
      sent.push({ method, path, headers, body });
      const reply = routes.get(`${method} ${path}`);
      if (!reply) throw new TypeError(`no route for ${method} ${path}`);
      return answer(reply);
    }),
  );

  return {
    sent,
    route(key: string, reply: Reply) {
      routes.set(key, reply);
    },
    /** The requests sent to one route, in order. */
    to(key: string): SentRequest[] {
      return sent.filter((request) => `${request.method} ${request.path}` === key);
    },
  };
}

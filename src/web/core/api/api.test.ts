import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LocalStore } from '../store/localStore';
import { ApiClient } from './apiClient';
import { ApiError } from './ApiError';
import { directRequest } from './directRequest';
import { failureMessage } from './failures';
import { onServiceSignal } from './serviceSignals';
import { RequestTimeoutError } from './transport';
import { API_ORIGIN, LOCAL_SERVICE_ORIGIN, apiUrl, queryKeyFor, resolveApiOrigin } from './url';

type Handler = (url: string, init: RequestInit) => Response | Promise<Response>;

/** Replaces the network with a handler and records every request. */
function stubNetwork(handler: Handler) {
  const calls: Array<{ url: string; init: RequestInit }> = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      calls.push({ url, init });
      return handler(url, init);
    }),
  );
  return calls;
}

const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
const html = (status: number) => new Response('<html>oops</html>', { status, headers: { 'Content-Type': 'text/html' } });
const unreachable = () => Promise.reject(new TypeError('Failed to fetch'));

let store: LocalStore;
let client: ApiClient;

beforeEach(async () => {
  localStorage.clear();
  store = new LocalStore({ indexedDB: new IDBFactory() });
  expect(await store.mode()).toBe('database');
  client = new ApiClient(store);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe('addresses', () => {
  it.each([
    ['orders', 'O/orders'],
    ['/orders', 'O/orders'],
    ['', 'O'],
    [undefined, 'O'],
    ['https://elsewhere.example/x', 'https://elsewhere.example/x'],
    ['http://127.0.0.1:9/api/v1/orders', 'http://127.0.0.1:9/api/v1/orders'],
  ])('apiUrl(%j) is %s', (path, expected) => {
    expect(apiUrl(path, 'O')).toBe(expected);
  });

  it.each([
    ['127.0.0.1', 'http:', ''],
    ['localhost', 'https:', ''],
    ['127.0.0.1', 'file:', LOCAL_SERVICE_ORIGIN],
    ['app', 'qimo:', LOCAL_SERVICE_ORIGIN],
    ['qimo.localhost', 'http:', LOCAL_SERVICE_ORIGIN],
  ])('a page on %s over %s talks to "%s"', (hostname, protocol, origin) => {
    expect(resolveApiOrigin({ hostname, protocol })).toBe(origin);
  });

  it('keys a read by the path as written, query string included', () => {
    expect(queryKeyFor('/api/v1/products?includeInactive=true')).toBe('products?includeInactive=true');
    expect(queryKeyFor('/elsewhere')).toBe('/elsewhere');
  });
});

describe('apiClient.get', () => {
  it('falls back to the cache on a network failure or a non-JSON 2xx, never on an HTTP error', async () => {
    let answer: () => Response | Promise<Response> = () => json(200, { success: true, data: { items: [1, 2] } });
    const calls = stubNetwork(() => answer());

    expect(await client.get('/api/v1/orders')).toEqual({ data: { items: [1, 2] }, _isOfflineCache: false });
    expect(calls[0]?.url).toBe(`${API_ORIGIN}/api/v1/orders`);

    answer = unreachable;
    expect(await client.get('/api/v1/orders')).toEqual({ data: { items: [1, 2] }, _isOfflineCache: true });
    expect(console.warn).toHaveBeenCalledWith(
      `[apiClient] Network GET request failed for ${API_ORIGIN}/api/v1/orders. Attempting IndexedDB read cache fallback...`,
    );
    expect(console.log).toHaveBeenCalledWith('[apiClient] Returning IndexedDB cached data for orders');

    answer = () => html(200);
    expect(await client.get('/api/v1/orders')).toEqual({ data: { items: [1, 2] }, _isOfflineCache: true });

    answer = () => html(404);
    const notFound = await client.get('/api/v1/orders').catch((e: unknown) => e);
    expect(notFound).toBeInstanceOf(ApiError);
    expect(notFound).toMatchObject({ name: 'ApiError', message: 'HTTP error 404', status: 404, data: null });

    answer = () => json(403, { success: false, error: { message: 'غير مسموح' } });
    await expect(client.get('/api/v1/orders')).rejects.toMatchObject({ message: 'غير مسموح', status: 403 });

    // HTTP errors left the older entry in place.
    expect(await store.getCachedQuery('orders')).toEqual({ items: [1, 2] });
  });

  it('raises the transport error when nothing is cached', async () => {
    stubNetwork(unreachable);
    await expect(client.get('/api/v1/customers')).rejects.toThrow('Failed to fetch');
  });

  it('caches a 2xx data: null as null, and an answer without data whole', async () => {
    let answer = () => json(200, { success: true, data: ['x'] });
    stubNetwork(() => answer());
    await client.get('/api/v1/expenses');
    answer = () => json(200, { success: true, data: null });
    expect((await client.get('/api/v1/expenses')).data).toBeNull();
    expect(await store.getCachedQuery('expenses')).toBeNull();

    answer = () => json(200, [{ id: 1 }]);
    expect((await client.get('/api/v1/products?includeInactive=true')).data).toEqual([{ id: 1 }]);
    expect(await store.getCachedQuery('products?includeInactive=true')).toEqual([{ id: 1 }]);
    expect(await store.getCachedQuery('products')).toBeNull();
  });

  it('gives up on a service that never answers and serves the cached copy', async () => {
    vi.stubEnv('VITE_QIMO_REQUEST_TIMEOUT_MS', '50');
    await store.setCachedQuery('orders', { items: ['cached'] });
    stubNetwork(() => new Promise<Response>(() => {}));
    expect(await client.get('/api/v1/orders')).toEqual({ data: { items: ['cached'] }, _isOfflineCache: true });
    await expect(client.get('/api/v1/customers')).rejects.toBeInstanceOf(RequestTimeoutError);
  });
});

describe('apiClient headers', () => {
  it.each([
    ['no token stored, no options', null, undefined, { 'Content-Type': 'application/json' }],
    ['the stored token', 'T1', undefined, { 'Content-Type': 'application/json', Authorization: 'Bearer T1' }],
    [
      "the caller's Authorization wins",
      'T1',
      { headers: { authorization: 'Bearer mine' } },
      { 'Content-Type': 'application/json', authorization: 'Bearer mine' },
    ],
    ['a token given as text', null, 'T2', { 'Content-Type': 'application/json', Authorization: 'Bearer T2' }],
    ["the caller's Content-Type wins", null, { headers: new Headers({ 'content-type': 'text/plain' }) }, { 'content-type': 'text/plain' }],
  ] as const)('%s', async (_case, stored, options, expected) => {
    if (stored) localStorage.setItem('qimo_auth_token', stored);
    const calls = stubNetwork(() => json(200, { success: true, data: 1 }));
    await client.get('/api/v1/orders', options as RequestInit | string | undefined);
    await client.post('/api/v1/orders', {}, options as RequestInit | string | undefined);
    for (const call of calls) expect(call.init.headers).toEqual(expected);
    expect(calls.map((c) => c.init.method)).toEqual(['GET', 'POST']);
  });
});

describe('apiClient.post and invalidateCache', () => {
  it('returns the whole envelope and clears the cached read of its own path only', async () => {
    await store.setCachedQuery('expenses', ['old']);
    await store.setCachedQuery('orders', ['kept']);
    const calls = stubNetwork(() => json(201, { success: true, data: { id: 7 } }));
    expect(await client.post('/api/v1/expenses', { amount: '12.50' })).toEqual({ success: true, data: { id: 7 } });
    expect(calls[0]?.init.body).toBe('{"amount":"12.50"}');
    expect(await store.getCachedQuery('expenses')).toBeNull();
    expect(await store.getCachedQuery('orders')).toEqual(['kept']);
  });

  it('raises ApiError on a refusal and the transport error when unreachable, caching nothing', async () => {
    await store.setCachedQuery('expenses', ['old']);
    stubNetwork(() => json(400, { success: false, error: { message: 'المبلغ غير صالح' } }));
    await expect(client.post('/api/v1/expenses', {})).rejects.toMatchObject({ name: 'ApiError', status: 400, message: 'المبلغ غير صالح' });
    stubNetwork(unreachable);
    await expect(client.post('/api/v1/expenses', {})).rejects.toThrow('Failed to fetch');
    expect(await store.getCachedQuery('expenses')).toEqual(['old']);
  });

  it('never raises from invalidateCache', async () => {
    vi.spyOn(store, 'setCachedQuery').mockRejectedValue(new Error('disk'));
    await expect(client.invalidateCache('/api/v1/orders')).resolves.toBeUndefined();
  });
});

describe('directRequest', () => {
  it.each([
    ['ok', () => json(200, { success: true, data: { id: 1 } }), { kind: 'ok', status: 200, data: { id: 1 } }],
    [
      'refused with a message',
      () => json(400, { success: false, error: { message: 'خطأ' } }),
      { kind: 'refused', status: 400, message: 'خطأ' },
    ],
    ['2xx marked failed', () => json(200, { success: false }), { kind: 'refused', status: 200, message: null }],
    ['not JSON', () => html(502), { kind: 'not-json', status: 502 }],
    ['unreachable', unreachable, { kind: 'unreachable' }],
  ] as const)('%s', async (_case, answer, expected) => {
    stubNetwork(answer);
    expect(await directRequest('/api/v1/x', { token: 'T' })).toMatchObject(expected);
  });

  it('sends the bearer token, and the JSON type only with a body', async () => {
    const calls = stubNetwork(() => json(200, { success: true, data: null }));
    await directRequest('/api/v1/production/steps/transition', { token: 'T', method: 'PATCH', body: { stepId: 3 } });
    await directRequest('api/v1/orders/4', { token: 'T', method: 'DELETE' });
    await directRequest('/api/v1/auth/login', { method: 'POST', body: { username: 'a' } });
    expect(calls.map((c) => [c.url, c.init.method, c.init.headers, c.init.body])).toEqual([
      [
        `${API_ORIGIN}/api/v1/production/steps/transition`,
        'PATCH',
        { 'Content-Type': 'application/json', Authorization: 'Bearer T' },
        '{"stepId":3}',
      ],
      [`${API_ORIGIN}/api/v1/orders/4`, 'DELETE', { Authorization: 'Bearer T' }, undefined],
      [`${API_ORIGIN}/api/v1/auth/login`, 'POST', { 'Content-Type': 'application/json' }, '{"username":"a"}'],
    ]);
  });
});

describe('failureMessage', () => {
  const texts = { unreachable: 'لا اتصال', fallback: 'فشل الحفظ' };
  it.each([
    ['a transport error', new TypeError('Failed to fetch'), 'لا اتصال'],
    ['a time-out', new RequestTimeoutError('http://x', 20), 'لا اتصال'],
    [
      'an ApiError with the envelope message',
      new ApiError('المبلغ غير صالح', 400, { success: false, error: { message: 'المبلغ غير صالح' } }),
      'المبلغ غير صالح',
    ],
    ['an ApiError without a message', new ApiError('HTTP error 404', 404, null), 'فشل الحفظ'],
    ['an ApiError 500 without a message', new ApiError('HTTP error 500', 500, null), 'حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.'],
    ['a 2xx body that is no JSON', new SyntaxError('Unexpected token <'), 'حدث خطأ في استجابة الخادم، يرجى إعادة المحاولة.'],
    ['an unreachable direct request', { kind: 'unreachable', error: new TypeError('Failed to fetch') }, 'لا اتصال'],
    ['a refusal with a message', { kind: 'refused', status: 409, message: 'تعارض', envelope: { error: { message: 'تعارض' } } }, 'تعارض'],
    ['a refusal without one', { kind: 'refused', status: 400, message: null, envelope: {} }, 'فشل الحفظ'],
    ['a 500 without one', { kind: 'refused', status: 500, message: null, envelope: {} }, 'حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.'],
    ['a 502 page', { kind: 'not-json', status: 502 }, 'حدث خطأ داخلي في الخادم، يرجى المحاولة لاحقاً.'],
  ])('%s', (_case, failure, expected) => {
    expect(failureMessage(failure, texts)).toBe(expected);
  });
});

describe('what requests tell the rest of the client', () => {
  it('signals reachability, and a 401 for the stored token ends the session', async () => {
    const signals: string[] = [];
    const stop = onServiceSignal((s) => signals.push(s));
    localStorage.setItem('qimo_auth_token', 'T1');
    localStorage.setItem('qimo_auth_user', '{}');
    try {
      stubNetwork(unreachable);
      await client.get('/api/v1/orders').catch(() => {});
      await directRequest('/api/v1/orders', { token: 'T1' });
      const aborted = new AbortController();
      aborted.abort();
      await directRequest('/api/v1/orders', { token: 'T1', signal: aborted.signal });
      expect(signals).toEqual(['unreachable', 'unreachable']);

      stubNetwork(() => json(401, { success: false }));
      await directRequest('/api/v1/auth/login', { method: 'POST', body: {} });
      expect(localStorage.getItem('qimo_auth_token')).toBe('T1');
      await client.get('/api/v1/orders').catch(() => {});
      expect(localStorage.getItem('qimo_auth_token')).toBeNull();
      expect(localStorage.getItem('qimo_auth_user')).toBeNull();
      expect(signals.slice(2)).toEqual(['reachable', 'reachable', 'session-refused']);
    } finally {
      stop();
    }
  });
});

// A loopback HTTP proxy in front of the reference backend that can misbehave
// on purpose: hold requests without answering (a hung service), answer a
// request itself with a 500 or a body that is not JSON, or let the service do
// the work and then lose or spoil its answer.
import { createServer, request as httpRequest } from 'node:http';

/**
 * What the proxy does with one request, chosen by the rule in force:
 *   'forward'            pass it on and relay the answer
 *   'stall'              never answer (until release())
 *   'forward-then-stall' pass it on, let the service finish, never relay the answer
 *   'fail-500'           answer 500 with a JSON refusal, without asking the service
 *   'forward-then-500'   pass it on, then answer 500 instead of the service's answer
 *   'not-json'           answer 200 with an HTML body, without asking the service
 *   'forward-then-not-json' pass it on, then answer 200 with an HTML body
 *   'forward-then-drop'  pass it on, let the service finish, send the head of its answer and close
 *                        the connection (a browser resends a request whose connection closes
 *                        before any answer, so the answer is cut short rather than withheld)
 */
export const ACTIONS = ['forward', 'stall', 'forward-then-stall', 'fail-500', 'forward-then-500', 'not-json', 'forward-then-not-json', 'forward-then-drop'];

const HTML_BODY = '<html><body><h1>502 Bad Gateway</h1></body></html>';

export class FaultProxy {
  #server;
  #held = new Set();
  /** (request: { method, path, body }) => action name, or a promise of one. */
  rule = () => 'forward';
  /** Called with { method, path } for every request before the rule (e.g. to kill the service then). */
  onRequest = () => {};

  constructor(targetPort) {
    this.targetPort = targetPort;
    this.#server = createServer((req, res) => void this.#handle(req, res));
  }

  static async start(targetPort) {
    const proxy = new FaultProxy(targetPort);
    await new Promise((resolve) => proxy.#server.listen(0, '127.0.0.1', resolve));
    proxy.port = proxy.#server.address().port;
    proxy.url = `http://127.0.0.1:${proxy.port}`;
    return proxy;
  }

  /** Back to plain forwarding; every held request is dropped (its connection closed). */
  release() {
    this.rule = () => 'forward';
    this.onRequest = () => {};
    for (const res of this.#held) res.destroy();
    this.#held.clear();
  }

  async close() {
    this.release();
    this.#server.closeAllConnections?.();
    await new Promise((resolve) => this.#server.close(resolve));
  }

  async #handle(req, res) {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const body = Buffer.concat(chunks);
    const path = req.url ?? '/';
    this.onRequest({ method: req.method, path });
    const action = await this.rule({ method: req.method, path, body });

    if (action === 'stall') return this.#hold(res);
    if (action === 'fail-500') return this.#reply500(res);
    if (action === 'not-json') return this.#replyHtml(res);

    let answer;
    try {
      answer = await this.#forward(req, path, body);
    } catch {
      res.destroy(); // the service is gone: the client sees a broken connection
      return;
    }
    if (action === 'forward-then-stall') return this.#hold(res);
    if (action === 'forward-then-500') return this.#reply500(res);
    if (action === 'forward-then-not-json') return this.#replyHtml(res);
    if (action === 'forward-then-drop') return this.#replyCut(res, answer);
    res.writeHead(answer.status, answer.headers);
    res.end(answer.body);
  }

  #hold(res) {
    this.#held.add(res);
    res.on('close', () => this.#held.delete(res));
  }

  #replyCut(res, answer) {
    res.writeHead(answer.status, answer.headers);
    res.flushHeaders();
    setTimeout(() => res.destroy(), 20);
  }

  #reply500(res) {
    res.writeHead(500, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ success: false, error: { message: 'خطأ مصطنع في الخادم' } }));
  }

  #replyHtml(res) {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(HTML_BODY);
  }

  #forward(req, path, body) {
    return new Promise((resolve, reject) => {
      // The page was served by the proxy, so its requests name the proxy as Host and
      // Origin; the service only answers its own address and origin.
      const headers = { ...req.headers, host: `127.0.0.1:${this.targetPort}` };
      if (headers.origin === this.url) headers.origin = `http://127.0.0.1:${this.targetPort}`;
      const outgoing = httpRequest(
        { host: '127.0.0.1', port: this.targetPort, method: req.method, path, headers },
        (incoming) => {
          const parts = [];
          incoming.on('data', (part) => parts.push(part));
          incoming.on('end', () => {
            const answerHeaders = { ...incoming.headers };
            delete answerHeaders['transfer-encoding'];
            delete answerHeaders.connection;
            const answerBody = Buffer.concat(parts);
            answerHeaders['content-length'] = String(answerBody.length);
            resolve({ status: incoming.statusCode ?? 502, headers: answerHeaders, body: answerBody });
          });
          incoming.on('error', reject);
        },
      );
      outgoing.on('error', reject);
      outgoing.end(body);
    });
  }
}

// Lost answers: the service does the work and the client never hears of it.
// The fault suite's proxy stands between the page and the service; this names
// the requests whose answer goes missing, once each.
import { FaultProxy } from '../faults/faultProxy.mjs';

export class LostAnswers {
  #losses = [];

  constructor(proxy) {
    this.proxy = proxy;
    /** The page's origin: load the client from here so its requests pass the proxy. */
    this.url = proxy.url;
    proxy.rule = ({ method, path }) => {
      const at = this.#losses.findIndex((loss) => loss.method === method && loss.path === path);
      if (at < 0) return 'forward';
      const [loss] = this.#losses.splice(at, 1);
      loss.taken();
      return loss.how;
    };
  }

  static async start(backend) {
    return new LostAnswers(await FaultProxy.start(backend.port));
  }

  /**
   * Loses the answer of the next `method path` request after the service has
   * handled it: by default the connection closes with no answer; any other
   * "forward-then-…" action of the proxy may be named. Resolves once that
   * request has been taken.
   */
  loseNext(method, path, how = 'forward-then-drop') {
    return new Promise((taken) => this.#losses.push({ method, path, how, taken }));
  }

  /** Losses named but not yet taken. */
  get pending() {
    return this.#losses.length;
  }

  async close() {
    await this.proxy.close();
  }
}

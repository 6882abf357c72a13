// The page-side IPC bridge, injected by the shell at document start into the
// pages it serves itself. Its presence tells the web client that it runs in
// the shell. Calls go out as JSON text through the "qimo" message handler;
// replies and channel messages come back, in the order the shell sent them,
// through __QIMO_IPC_RECEIVE__.
(() => {
  if (window.__QIMO_IPC__) return;
  // A host that injects into every frame (WebView2) names its origin here: the bridge then acts
  // only in the top frame of that origin. An empty name leaves the choice of frames to the host.
  const appOrigin = '__QIMO_APP_ORIGIN__';
  if (appOrigin && (window !== window.top || window.location.origin !== appOrigin)) return;
  // The host's message handler: "qimo" on WebKitGTK, the web view's own channel on WebView2.
  const post =
    (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qimo) ||
    (window.chrome && window.chrome.webview);
  if (!post) return;

  // Filled in by the shell for each run: it tells the shell's own bridge from
  // other frames that post to the same handler.
  const token = '__QIMO_CALLER_TOKEN__';
  // Ids start at a random point per page, so a late reply meant for the page
  // before a reload never lands on a call or channel of this one.
  const randomStart = () => 1 + Math.floor(Math.random() * 2 ** 40);
  let nextCallId = randomStart();
  let nextChannelId = randomStart();
  const pending = new Map();
  const channels = new Map();

  function receive(text) {
    const message = JSON.parse(text);
    if (message.kind === 'reply') {
      const call = pending.get(message.id);
      if (!call) return;
      pending.delete(message.id);
      if (message.ok) call.resolve(message.value);
      else call.reject(new Error(message.error));
    } else if (message.kind === 'channel') {
      const onMessage = channels.get(message.channel);
      if (onMessage) onMessage(message.message);
    }
  }

  const ipc = Object.freeze({
    invoke(command, args) {
      return new Promise((resolve, reject) => {
        const id = nextCallId++;
        pending.set(id, { resolve, reject });
        try {
          post.postMessage(JSON.stringify({ id, command: String(command), args: args ?? {}, token }));
        } catch (error) {
          pending.delete(id);
          reject(error instanceof Error ? error : new Error(String(error)));
        }
      });
    },
    channel(onMessage) {
      if (typeof onMessage !== 'function') throw new TypeError('channel needs a function');
      const id = nextChannelId++;
      channels.set(id, onMessage);
      return id;
    },
    closeChannel(id) {
      channels.delete(id);
    },
  });

  Object.defineProperty(window, '__QIMO_IPC_RECEIVE__', { value: receive });
  Object.defineProperty(window, '__QIMO_IPC__', { value: ipc, enumerable: true });
})();

// Page side of the desktop shell's IPC bridge. The shell injects
// `window.__QIMO_IPC__` at document start into its own pages; in an ordinary
// browser it is absent and every shell feature is skipped.

export interface QimoIpc {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  channel(onMessage: (message: unknown) => void): number;
  closeChannel(id: number): void;
}

declare global {
  interface Window {
    __QIMO_IPC__?: QimoIpc;
  }
}

/** The shell's bridge object, or null outside the shell. */
export function getBridge(): QimoIpc | null {
  if (typeof window === 'undefined') return null;
  const bridge = window.__QIMO_IPC__;
  return bridge && typeof bridge.invoke === 'function' ? bridge : null;
}

export function isInsideShell(): boolean {
  return getBridge() !== null;
}

function requireBridge(): QimoIpc {
  const bridge = getBridge();
  if (!bridge) throw new Error('The desktop shell bridge is not available');
  return bridge;
}

/** Calls a shell command; rejects with the shell's reason when it refuses or fails. */
export async function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  return (await requireBridge().invoke(command, args)) as T;
}

/** An ordered progress channel; pass `id` to a command as `onEvent`, close it when done. */
export class Channel<T = unknown> {
  readonly id: number;
  private closed = false;

  constructor(onMessage: (message: T) => void) {
    this.id = requireBridge().channel((message) => onMessage(message as T));
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    getBridge()?.closeChannel(this.id);
  }
}

/** A closable handle of something the shell holds for the page. */
export class Resource {
  constructor(readonly rid: number) {}

  async close(): Promise<void> {
    await invoke('close_resource', { rid: this.rid });
  }
}

// Screens and panels fetched as chunks of their own the first time they open.
// A chunk that cannot be fetched (the service serving the page is down, the
// network is gone) shows the Arabic offline text with a retry in its place,
// never the application's error page; the retry fetches it afresh.
import { Component, lazy, Suspense, useState, type ComponentType, type ErrorInfo, type ReactNode } from 'react';
import { RETRY_LABEL } from '../ui/LoadFailure';

export const CHUNK_TEXT = {
  offline: 'تعذر تحميل هذه الصفحة — لا يوجد اتصال بالخادم. تحقق من الاتصال ثم أعد المحاولة.',
  close: 'إغلاق',
} as const;

/** A chunk that could not be fetched; other failures go on to the application's error page. */
export class ChunkLoadError extends Error {
  constructor(cause: unknown) {
    super(cause instanceof Error ? cause.message : String(cause));
    this.name = 'ChunkLoadError';
  }
}

interface ChunkBoundaryProps {
  onRetry: () => void;
  /** Closes what the chunk was opened for (a panel), when it can be closed. */
  onDismiss?: (() => void) | undefined;
  /** Drawn small (inside a panel) or as a card in the screen's place. */
  compact?: boolean;
  children?: ReactNode;
}

class ChunkBoundary extends Component<ChunkBoundaryProps, { failed: unknown }> {
  override state: { failed: unknown } = { failed: null };

  static getDerivedStateFromError(error: unknown) {
    return { failed: error ?? new Error('chunk') };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    if (error instanceof ChunkLoadError) console.error('[App] Chunk load error:', error.message);
    else void info;
  }

  private retry = () => {
    this.setState({ failed: null });
    this.props.onRetry();
  };

  override render(): ReactNode {
    const { failed } = this.state;
    if (!failed) return this.props.children;
    // Not ours to show: the failure goes on to the boundary above.
    if (!(failed instanceof ChunkLoadError)) throw failed;
    return (
      <div
        role="alert"
        className={`rounded-xl border border-amber-300 bg-amber-50 text-center ${this.props.compact ? 'm-4 p-4' : 'p-10'}`}
        data-testid="chunk-offline"
      >
        <p className="mb-4 text-sm font-bold text-amber-900">{CHUNK_TEXT.offline}</p>
        <div className="flex justify-center gap-3">
          <button type="button" className="btn-primary" onClick={this.retry}>
            {RETRY_LABEL}
          </button>
          {this.props.onDismiss && (
            <button type="button" className="btn-secondary" onClick={this.props.onDismiss}>
              {CHUNK_TEXT.close}
            </button>
          )}
        </div>
      </div>
    );
  }
}

/**
 * A component fetched on first use, behind its own boundary: a failed fetch
 * shows the offline text, and its retry makes a fresh fetch (a rejected lazy
 * component would otherwise fail again from memory).
 */
export function lazyChunk<P extends object>(
  load: () => Promise<ComponentType<P>>,
  { fallback = null, compact = false }: { fallback?: ReactNode; compact?: boolean } = {},
): ComponentType<P> {
  const fresh = () =>
    lazy(async () => {
      try {
        return { default: await load() };
      } catch (error) {
        throw new ChunkLoadError(error);
      }
    });
  let shared = fresh();
  function Chunk(props: P) {
    const [Loaded, setLoaded] = useState(() => shared);
    const retry = () => {
      shared = fresh();
      setLoaded(() => shared);
    };
    const { onClose } = props as { onClose?: unknown };
    return (
      <ChunkBoundary
        onRetry={retry}
        compact={compact}
        onDismiss={typeof onClose === 'function' ? () => (onClose as () => void)() : undefined}
      >
        <Suspense fallback={fallback}>
          <Loaded {...props} />
        </Suspense>
      </ChunkBoundary>
    );
  }
  return Chunk;
}

import { Component, type ErrorInfo, type ReactNode } from 'react';

interface ErrorBoundaryProps {
  children?: ReactNode;
}

interface ErrorBoundaryState {
  hasError: boolean;
  error: Error | null;
  errorInfo: ErrorInfo | null;
}

function describe(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}

/** Contains a failing interface: the whole window shows an error page with a reload button. */
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { hasError: false, error: null, errorInfo: null };

  static getDerivedStateFromError(error: unknown): Partial<ErrorBoundaryState> {
    return { hasError: true, error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown, errorInfo: ErrorInfo): void {
    this.setState({ errorInfo });
    console.error('[ErrorBoundary] Interface failure:', error, errorInfo.componentStack);
  }

  private reload = (): void => {
    this.setState({ hasError: false, error: null, errorInfo: null });
    window.location.reload();
  };

  override render(): ReactNode {
    if (!this.state.hasError) return this.props.children;
    const { error } = this.state;
    return (
      <div className="flex min-h-screen items-center justify-center bg-slate-100 p-6" dir="rtl">
        <div className="w-full max-w-lg rounded-2xl border border-slate-200 bg-white p-8 text-center shadow-xl" role="alert">
          <div className="mx-auto mb-5 flex h-16 w-16 items-center justify-center rounded-full bg-rose-100 text-3xl">⚠️</div>
          <h1 className="mb-3 text-xl font-black text-slate-900">حدث خطأ غير متوقع بالواجهة</h1>
          <p className="mb-6 text-sm leading-relaxed text-slate-500">
            حدث تعارض غير متوقع أثناء عرض هذه الصفحة. تم تحجيم الخطأ لمنع انقطاع النظام.
          </p>
          {error && (
            <pre
              className="mb-6 max-h-40 overflow-auto rounded-lg bg-slate-900 p-4 text-right font-mono text-xs whitespace-pre-wrap text-rose-300"
              dir="ltr"
            >
              {describe(error)}
            </pre>
          )}
          <button type="button" className="btn-primary w-full" onClick={this.reload}>
            🔄 إعادة تحميل الصفحة وتنشيط النظام
          </button>
        </div>
      </div>
    );
  }
}

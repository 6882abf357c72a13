export interface NoticeProps {
  kind: 'success' | 'error';
  message: string | null | undefined;
  onDismiss?: () => void;
}

/** A green or red message strip with a "✕" mark that dismisses it; nothing when empty. */
export function Notice({ kind, message, onDismiss }: NoticeProps) {
  if (!message) return null;
  const tone = kind === 'success' ? 'bg-emerald-50 border-emerald-200 text-emerald-800' : 'bg-rose-50 border-rose-200 text-rose-800';
  return (
    <div
      className={`flex items-start justify-between gap-3 rounded-xl border px-4 py-3 text-sm font-semibold ${tone}`}
      role={kind === 'error' ? 'alert' : 'status'}
    >
      <span className="whitespace-pre-line">{message}</span>
      {onDismiss && (
        <button type="button" onClick={onDismiss} className="shrink-0 cursor-pointer opacity-70 hover:opacity-100" aria-label="إغلاق">
          ✕
        </button>
      )}
    </div>
  );
}

import type { UpdateProgressEvent } from '../../core/shell';

// The status panel of the updates tab: the last progress event of the manual
// update check, coloured and signed by its type.

const LOOK: Record<UpdateProgressEvent['type'], { sign: string; tone: string }> = {
  CHECKING: { sign: '⏳', tone: 'border-blue-200 bg-blue-50 text-blue-800' },
  UP_TO_DATE: { sign: '✅', tone: 'border-emerald-200 bg-emerald-50 text-emerald-800' },
  DOWNLOADING: { sign: '📥', tone: 'border-indigo-200 bg-indigo-50 text-indigo-800' },
  INSTALLED: { sign: '🎉', tone: 'border-emerald-200 bg-emerald-50 text-emerald-800' },
  ERROR: { sign: '❌', tone: 'border-rose-200 bg-rose-50 text-rose-800' },
};

export function UpdatePanel({ event }: { event: UpdateProgressEvent }) {
  const look = LOOK[event.type];
  const percent = event.type === 'DOWNLOADING' && typeof event.percent === 'number' ? event.percent : null;
  const rawError = event.type === 'ERROR' && event.rawError ? event.rawError : null;
  return (
    <div className={`rounded-xl border p-4 ${look.tone}`} data-testid="update-status" data-type={event.type}>
      <p className="flex items-start gap-2 text-sm font-bold">
        <span aria-hidden="true">{look.sign}</span>
        <span>{event.message}</span>
      </p>
      {percent !== null && (
        <div
          className="mt-3 h-2.5 w-full overflow-hidden rounded-full bg-indigo-100"
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
        >
          <div className="h-full rounded-full bg-indigo-600 transition-all" style={{ width: `${Math.max(0, Math.min(100, percent))}%` }} />
        </div>
      )}
      {rawError !== null && (
        <pre
          dir="ltr"
          className="mt-3 overflow-x-auto rounded-lg bg-slate-900 p-3 text-left font-mono text-xs whitespace-pre-wrap text-rose-300 select-text"
        >
          {rawError}
        </pre>
      )}
    </div>
  );
}

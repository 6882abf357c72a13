import { StatusBadge } from './StatusBadge';

export interface OfflineBannerProps {
  /** What the screen is showing from its local copy. */
  text: string;
}

/** The amber strip a screen shows above data that came from the local cache. */
export function OfflineBanner({ text }: OfflineBannerProps) {
  return (
    <div
      className="flex flex-wrap items-center gap-3 rounded-xl border border-amber-200 bg-amber-50 px-4 py-3 text-sm font-semibold text-amber-900"
      role="status"
    >
      <StatusBadge status="OFFLINE" />
      <span>{text}</span>
    </div>
  );
}

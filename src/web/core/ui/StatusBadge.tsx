import { HUE_CLASSES, statusStyle } from './statusTable';

export interface StatusBadgeProps {
  status: string | null | undefined;
}

/** A rounded pill with the status's mark and Arabic label. */
export function StatusBadge({ status }: StatusBadgeProps) {
  const style = statusStyle(status);
  const pulse = style.pulsing ? ' qimo-pulse' : '';
  return (
    <span
      className={`inline-flex items-center gap-1.5 rounded-full border px-2.5 py-0.5 text-xs font-bold whitespace-nowrap ${HUE_CLASSES[style.hue]}${pulse}`}
      data-status={status ?? ''}
    >
      <span aria-hidden="true">{style.mark}</span>
      <span>{style.label}</span>
    </span>
  );
}

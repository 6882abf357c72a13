import type { ReactNode } from 'react';

export interface BusyLabelProps {
  busy: boolean;
  busyText: string;
  children: ReactNode;
}

function ButtonSpinner() {
  return (
    <span className="inline-block h-4 w-4 animate-spin rounded-full border-2 border-current border-t-transparent" aria-hidden="true" />
  );
}

/** A button's content: the spinner and `busyText` while busy, else the button's own label. */
export function BusyLabel({ busy, busyText, children }: BusyLabelProps) {
  if (!busy) return <>{children}</>;
  return (
    <>
      <ButtonSpinner />
      <span>{busyText}</span>
    </>
  );
}

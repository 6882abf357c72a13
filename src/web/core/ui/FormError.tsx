import { useEffect, useRef } from 'react';

export interface FormErrorProps {
  message: string | null | undefined;
  /** "box" a red strip (default), "line" a short red line under a field or button. */
  variant?: 'box' | 'line';
  id?: string;
}

/**
 * A form's error, placed next to the field or button it concerns. Each new
 * message is scrolled into view, so a refusal never lands above or below what
 * the user is looking at.
 */
export function FormError({ message, variant = 'box', id }: FormErrorProps) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (message) ref.current?.scrollIntoView?.({ block: 'nearest' });
  }, [message]);
  if (!message) return null;
  const look =
    variant === 'box'
      ? 'rounded-lg border border-rose-200 bg-rose-50 px-4 py-3 text-sm font-semibold text-rose-700'
      : 'text-sm font-bold text-rose-700';
  return (
    <div ref={ref} id={id} role="alert" className={look}>
      {message}
    </div>
  );
}

/** A short red line with a warning sign, under the field or button the message concerns. */
export function ErrorLine({ message }: { message: string | null | undefined }) {
  return <FormError variant="line" message={message && `⚠ ${message}`} />;
}

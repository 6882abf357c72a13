export interface LoadingCardProps {
  text: string;
}

/** One card with a spinning blue ring and a line of text, shown while a screen loads. */
export function LoadingCard({ text }: LoadingCardProps) {
  return (
    <div className="erp-card flex flex-col items-center justify-center gap-4 p-12 text-center" role="status" aria-live="polite">
      <span className="qimo-spinner" aria-hidden="true" />
      <p className="text-sm font-semibold text-slate-500">{text}</p>
    </div>
  );
}

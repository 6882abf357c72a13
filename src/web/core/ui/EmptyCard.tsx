/** What a screen shows in place of its table or cards when it has none: a card as tall as a short table. */
export function EmptyCard({ text }: { text: string }) {
  return <div className="erp-card p-12 text-center text-sm font-semibold text-slate-600">{text}</div>;
}

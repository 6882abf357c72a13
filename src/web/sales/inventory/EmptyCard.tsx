/** What a catalogue tab shows in place of its table when it has no rows: a card as tall as a short table. */
export function EmptyCard({ text }: { text: string }) {
  return <div className="erp-card p-12 text-center text-sm font-semibold text-slate-500">{text}</div>;
}

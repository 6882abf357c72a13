export interface EmptyListProps {
  text: string;
}

/** What a list shows in place of its table when it has no rows. */
export function EmptyList({ text }: EmptyListProps) {
  return <p className="rounded-xl border border-dashed border-slate-200 p-8 text-center text-sm text-slate-500">{text}</p>;
}

export interface TabButtonProps {
  current: boolean;
  onClick: () => void;
  label: string;
  /** How many rows the tab holds, shown in a pill beside the label. */
  count: number;
}

/** One of the catalogue's two tabs: a filled pill with its row count. */
export function TabButton({ current, onClick, label, count }: TabButtonProps) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={current}
      onClick={onClick}
      className={`flex cursor-pointer items-center gap-2 rounded-xl border px-5 py-2.5 text-sm font-bold transition ${
        current ? 'border-slate-900 bg-slate-900 text-white' : 'border-slate-200 bg-white text-slate-600 hover:bg-slate-50'
      }`}
    >
      <span>{label}</span>
      <span className={`rounded-full px-2 py-0.5 text-xs ${current ? 'bg-white/20' : 'bg-slate-100'}`}>{count}</span>
    </button>
  );
}

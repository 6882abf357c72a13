import type { ReactNode } from 'react';

export interface TabBarProps<T extends string> {
  tabs: ReadonlyArray<readonly [T, ReactNode]>;
  active: T;
  onSelect: (tab: T) => void;
}

/** A screen's strip of tabs; the active one underlined in blue. */
export function TabBar<T extends string>({ tabs, active, onSelect }: TabBarProps<T>) {
  return (
    <div className="flex flex-wrap gap-2 border-b border-slate-200" role="tablist">
      {tabs.map(([id, label]) => {
        const selected = id === active;
        return (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={selected}
            onClick={() => onSelect(id)}
            className={`-mb-px cursor-pointer border-b-2 px-4 py-3 text-sm font-bold transition-colors ${
              selected ? 'border-blue-600 text-blue-700' : 'border-transparent text-slate-500 hover:text-slate-800'
            }`}
          >
            {label}
          </button>
        );
      })}
    </div>
  );
}

import type { ReactNode } from 'react';

// Small pieces the three finance screens share: their tab strip, the spinner
// of a busy button, a labelled field and the text of an empty list.

export interface TabBarProps<T extends string> {
  tabs: ReadonlyArray<readonly [T, ReactNode]>;
  active: T;
  onSelect: (tab: T) => void;
}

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

function ButtonSpinner() {
  return (
    <span className="inline-block h-4 w-4 animate-spin rounded-full border-2 border-current border-t-transparent" aria-hidden="true" />
  );
}

/** A button's content: the spinner and `busyText` while busy, else the button's own label. */
export function BusyLabel({ busy, busyText, children }: { busy: boolean; busyText: string; children: ReactNode }) {
  if (!busy) return <>{children}</>;
  return (
    <>
      <ButtonSpinner />
      <span>{busyText}</span>
    </>
  );
}

export function Field({ label, htmlFor, children }: { label: string; htmlFor: string; children: ReactNode }) {
  return (
    <div>
      <label className="form-label" htmlFor={htmlFor}>
        {label}
      </label>
      {children}
    </div>
  );
}

export function EmptyList({ text }: { text: string }) {
  return <p className="rounded-xl border border-dashed border-slate-200 p-8 text-center text-sm text-slate-500">{text}</p>;
}

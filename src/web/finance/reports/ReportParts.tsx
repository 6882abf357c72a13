import type { ReactNode } from 'react';
import { EmptyList } from '../../core/ui';

/** A ranking tab: its heading, then its table in a scrolling region, or the empty notice. */
export function Ranking({ title, empty, rows, children }: { title: string; empty: string; rows: number; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-4">
      <h3 className="text-base font-black text-slate-900">{title}</h3>
      {rows === 0 ? (
        <EmptyList text={empty} />
      ) : (
        <div className="overflow-x-auto" tabIndex={0} role="region" aria-label={title}>
          {children}
        </div>
      )}
    </div>
  );
}

/** One headline figure: its label, its value in the given colour and what goes beside it. */
export function Figure({ label, value, tone, children }: { label: string; value: string; tone: string; children?: ReactNode }) {
  return (
    <div className="rounded-xl border border-slate-200 bg-white p-4">
      <p className="text-xs font-bold text-slate-500">{label}</p>
      <div className="mt-2 flex flex-wrap items-center gap-2">
        <span className={`text-xl font-black ${tone}`}>{value}</span>
        {children}
      </div>
    </div>
  );
}

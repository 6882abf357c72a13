import { useId } from 'react';

export const PERIOD_TEXT = { from: 'من', to: 'إلى' } as const;

export interface PeriodFieldsProps {
  from: string;
  to: string;
  onFromChange: (value: string) => void;
  onToChange: (value: string) => void;
}

/** "من … إلى …": a period's two dates (YYYY-MM-DD) side by side. */
export function PeriodFields({ from, to, onFromChange, onToChange }: PeriodFieldsProps) {
  const fromId = useId();
  const toId = useId();
  return (
    <span className="flex flex-wrap items-center gap-2 text-sm">
      <label htmlFor={fromId} className="font-bold text-slate-600">
        {PERIOD_TEXT.from}
      </label>
      <input id={fromId} type="date" className="form-input w-auto" value={from} onChange={(event) => onFromChange(event.target.value)} />
      <label htmlFor={toId} className="font-bold text-slate-600">
        {PERIOD_TEXT.to}
      </label>
      <input id={toId} type="date" className="form-input w-auto" value={to} onChange={(event) => onToChange(event.target.value)} />
    </span>
  );
}

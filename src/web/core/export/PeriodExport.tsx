import { useId, useState } from 'react';
import { ExportButton, type CsvTable } from './ExportButton';
import { localDateText } from './csv';

export const PERIOD_TEXT = { from: 'من', to: 'إلى' } as const;

function firstOfMonth(): string {
  const today = new Date();
  return localDateText(new Date(today.getFullYear(), today.getMonth(), 1));
}

/** An export of a period: two dates (this month by default) and the export button. */
export function PeriodExport({ build, label }: { build: (from: string, to: string) => CsvTable | Promise<CsvTable>; label?: string }) {
  const [from, setFrom] = useState(firstOfMonth);
  const [to, setTo] = useState(() => localDateText());
  const fromId = useId();
  const toId = useId();
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm">
      <label htmlFor={fromId} className="font-bold text-slate-600">
        {PERIOD_TEXT.from}
      </label>
      <input id={fromId} type="date" className="form-input w-auto" value={from} onChange={(event) => setFrom(event.target.value)} />
      <label htmlFor={toId} className="font-bold text-slate-600">
        {PERIOD_TEXT.to}
      </label>
      <input id={toId} type="date" className="form-input w-auto" value={to} onChange={(event) => setTo(event.target.value)} />
      <ExportButton build={() => build(from, to)} {...(label ? { label } : {})} />
    </div>
  );
}

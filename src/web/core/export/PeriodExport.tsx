import { useState } from 'react';
import { PeriodFields } from '../ui';
import { ExportButton, type CsvTable } from './ExportButton';
import { localDateText } from './csv';

function firstOfMonth(): string {
  const today = new Date();
  return localDateText(new Date(today.getFullYear(), today.getMonth(), 1));
}

/** An export of a period: two dates (this month by default) and the export button. */
export function PeriodExport({ build, label }: { build: (from: string, to: string) => CsvTable | Promise<CsvTable>; label?: string }) {
  const [from, setFrom] = useState(firstOfMonth);
  const [to, setTo] = useState(() => localDateText());
  return (
    <div className="flex flex-wrap items-center gap-2 text-sm">
      <PeriodFields from={from} to={to} onFromChange={setFrom} onToChange={setTo} />
      <ExportButton build={() => build(from, to)} {...(label ? { label } : {})} />
    </div>
  );
}

import { useState } from 'react';
import { downloadCsv, type CsvCell } from './csv';

export const EXPORT_TEXT = {
  label: '⬇ تصدير Excel (CSV)',
  busy: 'جاري التصدير...',
  failed: 'تعذر تجهيز ملف التصدير',
  empty: 'لا توجد بيانات للتصدير',
} as const;

export interface CsvTable {
  fileName: string;
  headers: readonly string[];
  rows: ReadonlyArray<readonly CsvCell[]>;
}

export interface ExportButtonProps {
  /** Builds the table when pressed (it may read from the service first). */
  build: () => CsvTable | Promise<CsvTable>;
  label?: string;
}

/** A button that exports a table as CSV; a failure is shown beside it in Arabic. */
export function ExportButton({ build, label = EXPORT_TEXT.label }: ExportButtonProps) {
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState('');
  const run = async () => {
    setBusy(true);
    setFailure('');
    try {
      const table = await build();
      if (table.rows.length === 0) setFailure(EXPORT_TEXT.empty);
      else downloadCsv(table.fileName, table.headers, table.rows);
    } catch (error) {
      console.error('[Export] CSV export failed:', error);
      setFailure(error instanceof Error && /[\u0600-\u06FF]/.test(error.message) ? error.message : EXPORT_TEXT.failed);
    } finally {
      setBusy(false);
    }
  };
  return (
    <span className="inline-flex items-center gap-2">
      <button type="button" className="btn-secondary" disabled={busy} onClick={() => void run()}>
        {busy ? EXPORT_TEXT.busy : label}
      </button>
      {failure && (
        <span role="alert" className="text-xs font-bold text-rose-700">
          ⚠ {failure}
        </span>
      )}
    </span>
  );
}

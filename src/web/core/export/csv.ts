// Spreadsheet exports: CSV in UTF-8 with a byte-order mark, so that Excel
// reads the Arabic headings and names as Arabic; money as plain numbers
// (pounds with two decimals, no currency), one record per line.

export type CsvCell = string | number | null | undefined;

const BOM = '\uFEFF';

function cellText(cell: CsvCell): string {
  if (cell === null || cell === undefined) return '';
  const text = String(cell);
  // A cell that a spreadsheet would run as a formula is kept as text.
  const safe = /^[=+\-@\t\r]/.test(text) && !/^-?\d+(\.\d+)?$/.test(text) ? `'${text}` : text;
  return /[",\r\n]/.test(safe) ? `"${safe.replace(/"/g, '""')}"` : safe;
}

/** The CSV text, byte-order mark first, lines ended with CRLF. */
export function toCsv(headers: readonly string[], rows: ReadonlyArray<readonly CsvCell[]>): string {
  const lines = [headers, ...rows].map((row) => row.map(cellText).join(','));
  return `${BOM}${lines.join('\r\n')}\r\n`;
}

/** Hands the CSV to the platform as a download named `fileName`. */
export function downloadCsv(fileName: string, headers: readonly string[], rows: ReadonlyArray<readonly CsvCell[]>): void {
  const blob = new Blob([toCsv(headers, rows)], { type: 'text/csv;charset=utf-8' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  // The download has its own copy by now; give it a moment before freeing the blob.
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

/** Today's local date as YYYY-MM-DD, for file names and date fields. */
export function localDateText(date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** A stored moment as local "YYYY-MM-DD HH:MM" (Western digits, which spreadsheets read as a date); empty when unreadable. */
export function localDateTimeText(iso: string | null | undefined): string {
  if (!iso) return '';
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${localDateText(date)} ${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** Whether a stored moment falls on a local date from `from` to `to` (YYYY-MM-DD, either may be empty). */
export function withinDates(iso: string | null | undefined, from: string, to: string): boolean {
  if (!iso) return !from && !to;
  const day = localDateText(new Date(iso));
  return (!from || day >= from) && (!to || day <= to);
}

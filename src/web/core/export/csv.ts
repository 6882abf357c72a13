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

// The shop's days are Cairo's, as the service counts them in its reports: a
// PC whose clock runs in another zone still cuts a period where the shop does.
export const SHOP_TIME_ZONE = 'Africa/Cairo';

let shopParts: Intl.DateTimeFormat | null = null;

/** A moment's date and time on the shop's clock: "YYYY-MM-DD" and "HH:MM". */
function shopClock(date: Date): { day: string; time: string } {
  shopParts ??= new Intl.DateTimeFormat('en-GB', {
    timeZone: SHOP_TIME_ZONE,
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    hourCycle: 'h23',
  });
  const part = (type: string) => shopParts?.formatToParts(date).find((p) => p.type === type)?.value ?? '';
  return { day: `${part('year')}-${part('month')}-${part('day')}`, time: `${part('hour')}:${part('minute')}` };
}

/** A stored moment as the shop's "YYYY-MM-DD HH:MM" (Western digits, which spreadsheets read as a date); empty when unreadable. */
export function localDateTimeText(iso: string | null | undefined): string {
  if (!iso) return '';
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  const { day, time } = shopClock(date);
  return `${day} ${time}`;
}

/** Whether a stored moment falls on a shop day from `from` to `to` (YYYY-MM-DD, either may be empty). */
export function withinDates(iso: string | null | undefined, from: string, to: string): boolean {
  if (!iso) return !from && !to;
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return false;
  const { day } = shopClock(date);
  return (!from || day >= from) && (!to || day <= to);
}

// Every amount, quantity and date on screen goes through these helpers so that
// all screens read alike: Western digits, no grouping, ar-EG dates.

type MaybeNumber = number | null | undefined;

function toInteger(value: MaybeNumber): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.round(value) : 0;
}

// Splits an integer into "whole.fraction" with a fixed number of fraction
// digits, without passing through floating point division.
function fixedPoint(scaled: number, scaleDigits: number): string {
  const sign = scaled < 0 ? '-' : '';
  const digits = String(Math.abs(scaled)).padStart(scaleDigits + 1, '0');
  const whole = digits.slice(0, digits.length - scaleDigits);
  const fraction = digits.slice(digits.length - scaleDigits);
  return `${sign}${whole}.${fraction}`;
}

/** Integer piastres as pounds with two decimals: 250 → "2.50". */
export function piastresToPounds(piastres: MaybeNumber): string {
  return fixedPoint(toInteger(piastres), 2);
}

/** Integer piastres as a money text: 250 → "2.50 جم". */
export function formatPiastres(piastres: MaybeNumber): string {
  return `${piastresToPounds(piastres)} جم`;
}

/** Thousandths of a unit as units: 12500 → "12.500" (or fewer decimals when asked). */
export function formatThousandths(thousandths: MaybeNumber, decimals = 3): string {
  const value = toInteger(thousandths);
  if (decimals === 3) return fixedPoint(value, 3);
  return (value / 1000).toFixed(Math.max(0, Math.min(20, decimals)));
}

function parseDate(iso: string | null | undefined): Date | null {
  if (!iso) return null;
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? null : date;
}

// Made once: a formatter per call costs more than the rest of a table row.
let longDates: Intl.DateTimeFormat | null = null;

/** A date as "٣٠ أغسطس ٢٠٢٦"; an empty value "—", an unreadable one unchanged. */
export function formatDateLong(iso: string | null | undefined): string {
  const date = parseDate(iso);
  if (!date) return iso ? iso : '—';
  longDates ??= new Intl.DateTimeFormat('ar-EG', { year: 'numeric', month: 'long', day: 'numeric' });
  return longDates.format(date);
}

/** A date in the numeric ar-EG form ("٣٠‏/٨‏/٢٠٢٦"); empty "—", unreadable unchanged. */
export function formatDateNumeric(iso: string | null | undefined): string {
  const date = parseDate(iso);
  if (!date) return iso ? iso : '—';
  return date.toLocaleDateString('ar-EG');
}

/** A moment as an ar-EG date and time ("٣٠‏/٨‏/٢٠٢٦، ٩:١٥ ص"); empty "—", unreadable unchanged. */
export function formatDateTime(iso: string | null | undefined): string {
  const date = parseDate(iso);
  if (!date) return iso ? iso : '—';
  return date.toLocaleString('ar-EG', { dateStyle: 'short', timeStyle: 'short' });
}

/** Thousandths of a unit with no trailing zeros: 1000 → "1", 2500 → "2.5", 200000 → "200". */
export function formatQuantity(thousandths: MaybeNumber): string {
  const text = fixedPoint(toInteger(thousandths), 3);
  return text.replace(/\.?0+$/, '');
}

/** An area in thousandths of a square metre: 6000 → "6 م²", 248 → "0.248 م²". */
export function formatArea(thousandths: MaybeNumber): string {
  return `${formatQuantity(thousandths)} م²`;
}

// Printed papers keep one digit system: Arabic month names, Western digits.
let westernDates: Intl.DateTimeFormat | null = null;
let westernDateTimes: Intl.DateTimeFormat | null = null;

/** A date as "30 أغسطس 2026" (Western digits), with the time when asked; empty "—", unreadable unchanged. */
export function formatDateWestern(iso: string | null | undefined, withTime = false): string {
  const date = parseDate(iso);
  if (!date) return iso ? iso : '—';
  if (withTime) {
    westernDateTimes ??= new Intl.DateTimeFormat('ar-EG-u-nu-latn', {
      year: 'numeric',
      month: 'long',
      day: 'numeric',
      hour: 'numeric',
      minute: '2-digit',
    });
    return westernDateTimes.format(date);
  }
  westernDates ??= new Intl.DateTimeFormat('ar-EG-u-nu-latn', { year: 'numeric', month: 'long', day: 'numeric' });
  return westernDates.format(date);
}

/**
 * A promised date as sent (`YYYY-MM-DD`, or with a time): the day alone, or the
 * day and the time; in Western digits for paper, else as the screens show dates
 * (ar-EG). A bare day is read as that calendar day, not UTC midnight.
 */
export function formatDueDate(due: string | null | undefined, western = true): string {
  if (!due) return '—';
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(due);
  if (day) {
    const local = new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])).toISOString();
    return western ? formatDateWestern(local) : formatDateLong(local);
  }
  return western ? formatDateWestern(due, true) : formatDateTime(due);
}

let dueShort: Intl.DateTimeFormat | null = null;

/** A promised date as a list shows it, short and in ar-EG digits: "٢٤/١٢" or "٢٤/١٢، ٢:٣٠ م"; empty "—". */
export function formatDueShort(due: string | null | undefined): string {
  if (!due) return '—';
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(due);
  const date = day ? new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])) : parseDate(due);
  if (!date) return due;
  if (day) return date.toLocaleDateString('ar-EG', { day: 'numeric', month: 'numeric' });
  dueShort ??= new Intl.DateTimeFormat('ar-EG', { day: 'numeric', month: 'numeric', hour: 'numeric', minute: '2-digit' });
  return dueShort.format(date);
}

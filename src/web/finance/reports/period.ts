// The dates each report period of the rankings stands for, as calendar dates
// of the local time zone.

import type { ReportPeriod } from './types';

function localDate(date: Date): string {
  const month = String(date.getMonth() + 1).padStart(2, '0');
  const day = String(date.getDate()).padStart(2, '0');
  return `${date.getFullYear()}-${month}-${day}`;
}

export function periodDates(period: ReportPeriod, today = new Date()): { dateFrom: string; dateTo: string } {
  const year = today.getFullYear();
  const month = today.getMonth();
  let from: Date;
  switch (period) {
    case 'THIS_MONTH':
      from = new Date(year, month, 1);
      break;
    case 'LAST_3_MONTHS':
      // The same day three months back; a day the target month lacks runs on
      // into the next month (31 May gives 3 March), as the calendar does.
      from = new Date(year, month - 3, today.getDate());
      break;
    case 'FULL_YEAR':
      from = new Date(year, 0, 1);
      break;
  }
  return { dateFrom: localDate(from), dateTo: localDate(today) };
}

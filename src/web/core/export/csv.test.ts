import { describe, expect, it } from 'vitest';
import { localDateTimeText, toCsv, withinDates } from './csv';

describe('toCsv', () => {
  it('starts with the byte-order mark, quotes what needs it and keeps formulas as text', () => {
    const text = toCsv(
      ['الاسم', 'المبلغ'],
      [
        ['مطبعة "النور", القاهرة', '150.00'],
        ['=HYPERLINK("x")', '-15.00'],
        [null, 0],
      ],
    );
    expect(text.charCodeAt(0)).toBe(0xfeff);
    expect(text.slice(1).split('\r\n')).toEqual([
      'الاسم,المبلغ',
      '"مطبعة ""النور"", القاهرة",150.00',
      '"\'=HYPERLINK(""x"")",-15.00',
      ',0',
      '',
    ]);
  });

  it("picks the moments of a period by the shop's (Cairo) days, either end open", () => {
    const noon = '2026-03-10T10:00:00.000Z'; // 12:00 in Cairo
    expect(withinDates(noon, '2026-03-10', '2026-03-10')).toBe(true);
    expect(withinDates(noon, '2026-03-11', '')).toBe(false);
    expect(withinDates(noon, '', '2026-03-09')).toBe(false);
    expect(withinDates(null, '', '')).toBe(true);
    // 23:30 UTC on the 9th is 01:30 on the 10th in Cairo (UTC+2), whatever the PC's zone; in
    // summer Cairo runs at UTC+3: 21:30 UTC on 30 June is already 1 July.
    expect(withinDates('2026-03-09T23:30:00.000Z', '2026-03-10', '2026-03-10')).toBe(true);
    expect(withinDates('2026-06-30T21:30:00.000Z', '2026-07-01', '2026-07-31')).toBe(true);
    expect(localDateTimeText('2026-06-30T21:30:00.000Z')).toBe('2026-07-01 00:30');
  });
});

import { describe, expect, it } from 'vitest';
import { toCsv, withinDates } from './csv';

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

  it('picks the moments of a local period, either end open', () => {
    const noon = new Date(2026, 2, 10, 12, 0).toISOString();
    expect(withinDates(noon, '2026-03-10', '2026-03-10')).toBe(true);
    expect(withinDates(noon, '2026-03-11', '')).toBe(false);
    expect(withinDates(noon, '', '2026-03-09')).toBe(false);
    expect(withinDates(null, '', '')).toBe(true);
  });
});

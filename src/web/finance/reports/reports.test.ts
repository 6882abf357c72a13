import { describe, expect, it } from 'vitest';
import { growthBadgeText, growthChipText, isGrowth, productTypeLabel, quantityText } from './labels';
import { periodDates } from './period';

describe('report period dates', () => {
  it.each([
    ['three months back from 31 May runs on into March', 'LAST_3_MONTHS', new Date(2026, 4, 31), '2026-03-03', '2026-05-31'],
    ['in a leap year it stops one day earlier', 'LAST_3_MONTHS', new Date(2024, 4, 31), '2024-03-02', '2024-05-31'],
    ['from 15 January it reaches the previous year', 'LAST_3_MONTHS', new Date(2026, 0, 15), '2025-10-15', '2026-01-15'],
    ['this month on its first day is that day alone', 'THIS_MONTH', new Date(2026, 6, 1), '2026-07-01', '2026-07-01'],
    ['this month starts on the first', 'THIS_MONTH', new Date(2026, 11, 15, 23, 59), '2026-12-01', '2026-12-15'],
    ['the full year starts on 1 January', 'FULL_YEAR', new Date(2024, 1, 29), '2024-01-01', '2024-02-29'],
  ] as const)('%s', (_name, period, today, dateFrom, dateTo) => {
    expect(periodDates(period, today)).toEqual({ dateFrom, dateTo });
  });
});

describe('growth texts', () => {
  it.each([
    [0, true, '▲ +0%', 'نمو +0%'],
    [8.25, true, '▲ +8.25%', 'نمو +8.25%'],
    [-12.5, false, '▼ -12.5%', 'تراجع -12.5%'],
  ])('%s%%', (growth, up, chip, badge) => {
    expect(isGrowth(growth)).toBe(up);
    expect(growthChipText(growth)).toBe(chip);
    expect(growthBadgeText(growth)).toBe(badge);
  });
});

describe('ranking texts', () => {
  it("shows quantities as units with two decimals and product types by this screen's labels", () => {
    expect(quantityText(2500)).toBe('2.50 وحدة');
    expect(quantityText(1)).toBe('0.00 وحدة');
    expect(quantityText(123456)).toBe('123.46 وحدة');
    expect(productTypeLabel('BANNER')).toBe('طباعة بانر / فليكس');
    expect(productTypeLabel('CALENDAR')).toBe('CALENDAR');
  });
});

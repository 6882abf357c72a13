import { describe, expect, it } from 'vitest';
import { toWesternDigits } from './digits';

describe('toWesternDigits', () => {
  it.each([
    ['٠١٢٣٤٥٦٧٨٩', '0123456789'],
    ['۰۱۲۳۴۵۶۷۸۹', '0123456789'],
    ['١٥٠٫٥', '150.5'],
    ['۱۲٫۵۰', '12.50'],
    ['٠١٠', '010'],
    ['12.5', '12.5'],
    ['٢x٣ متر', '2x3 متر'],
    ['بانر ٣', 'بانر 3'],
    ['', ''],
    ['١,٥', '1,5'],
  ])('%s → %s', (typed, western) => {
    expect(toWesternDigits(typed)).toBe(western);
  });
});

import { describe, expect, it } from 'vitest';
import { estimateLines, linePiastres } from './lineTotals';

const line = (unitPrice: string, quantity: string) => ({ unitPrice, quantity });

describe('the estimated total of the lines as typed', () => {
  it.each<[string, string, number | null]>([
    ['150.00', '1', 15000],
    ['150', '2.5', 37500],
    ['0.01', '0.5', 1], // half a piastre rounds up, as the service rounds
    ['0.01', '0.499', 0],
    ['12.345', '1', null], // a third decimal of a pound is no price
    ['12.340', '1', 1234],
    ['150,00', '1', null],
    ['', '1', null],
    ['10', '', null],
    ['10', '0.0005', null],
  ])('%s × %s → %s piastres', (price, quantity, piastres) => {
    expect(linePiastres(line(price, quantity))).toBe(piastres);
  });

  it('sums the readable lines and counts the rest', () => {
    expect(estimateLines([line('150.00', '1'), line('10.00', '10.000'), line('', '1')])).toEqual({ piastres: 25000, incomplete: 1 });
    expect(estimateLines([])).toEqual({ piastres: 0, incomplete: 0 });
  });
});

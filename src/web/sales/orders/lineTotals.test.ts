import { describe, expect, it } from 'vitest';
import areaPricingCases from './areaPricingCases.json';
import { areaPricingOf, areaThousandths, estimateLines, hasArea, linePiastres, pieceAreaText } from './lineTotals';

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

describe('lines of products sold by the square metre', () => {
  const areaLine = (widthCm: number | null, heightCm: number | null, unitPrice: string, quantity: string) => ({
    productType: 'FLEX-M2',
    widthCm,
    heightCm,
    unitPrice,
    quantity,
  });

  // The same table runs against the service, so the estimate and the saved order agree to the piastre.
  it.each(areaPricingCases.cases)('$widthCm × $heightCm cm at $unitPrice × $quantity → $piastres piastres ($why)', (row) => {
    expect(linePiastres(areaLine(row.widthCm, row.heightCm, row.unitPrice, row.quantity), true)).toBe(row.piastres);
  });

  it('reads a piece of 5 × 5 cm as 0.0025 m², not 0.003', () => {
    expect([pieceAreaText(5, 5), pieceAreaText(300, 200), pieceAreaText(12.5, 100)]).toEqual(['0.0025', '6', '0.125']);
    expect([hasArea(2, 2), hasArea(null, 2), hasArea(0, 2)]).toEqual([true, false, false]);
  });

  it('prices by area only the lines whose product is sold by the square metre', () => {
    const byArea = areaPricingOf([
      { id: 'p1', code: 'FLEX-M2', default_unit: 'متر مربع' },
      { id: 'p2', code: 'MUG', default_unit: 'قطعة' },
      { id: 'p3', default_unit: 'متر مربع' },
    ]);
    expect([byArea('FLEX-M2'), byArea('p1'), byArea('p3'), byArea('MUG'), byArea('BANNER')]).toEqual([true, true, true, false, false]);
    const lines = [areaLine(300, 200, '150', '1'), { ...areaLine(300, 200, '150', '1'), productType: 'MUG' }];
    expect(estimateLines(lines, byArea)).toEqual({ piastres: 90000 + 15000, incomplete: 0 });
    expect(areaThousandths(300, 200)).toBe(6000);
  });
});

import { cleanup, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { estimatedUnitCost, quantityThousandths, recipeWriteLines } from './recipe';
import { RecipeEditor } from './RecipeEditor';
import type { Material, RecipeDraftLine } from './types';

const MATERIALS: Material[] = [
  {
    id: 'paper',
    name: 'ورق كوشيه',
    unit_of_measure: 'PIECE',
    current_quantity_scaled: 0,
    latest_purchase_price_piastres: 250,
    minimum_stock_threshold_scaled: 0,
  },
  {
    id: 'flex',
    name: 'فليكس',
    unit_of_measure: 'SQM',
    current_quantity_scaled: 0,
    latest_purchase_price_piastres: 4000,
    minimum_stock_threshold_scaled: 0,
  },
];

function Harness({ onLines }: { onLines: (lines: RecipeDraftLine[]) => void }) {
  const [lines, setLines] = useState<RecipeDraftLine[]>([]);
  return (
    <RecipeEditor
      lines={lines}
      materials={MATERIALS}
      onChange={(next) => {
        setLines(next);
        onLines(next);
      }}
    />
  );
}

// Typing flows; generous on a shared, busy machine.
vi.setConfig({ testTimeout: 20_000 });

afterEach(cleanup);

describe('recipe rules', () => {
  it.each([
    ['1.5', 1500],
    ['٠٫٥', 500], // Arabic digits and decimal sign as typed on an Arabic keyboard
    ['2', 2000],
    ['0.0005', null],
    ['0', null],
    ['abc', null],
  ])('reads %s as %s thousandths', (text, expected) => {
    expect(quantityThousandths(text)).toBe(expected);
  });

  it('estimates one unit at the latest prices and sends the lines as typed', () => {
    const lines: RecipeDraftLine[] = [
      { materialId: 'paper', quantity: '1.5', basis: 'PIECE' },
      { materialId: 'flex', quantity: '1.1', basis: 'SQUARE_METER' },
    ];
    // 1.5 × 2.50 + 1.1 × 40.00 = 3.75 + 44.00
    expect(estimatedUnitCost(lines, MATERIALS)).toBe(4775);
    expect(estimatedUnitCost([{ materialId: 'paper', quantity: 'x', basis: 'PIECE' }], MATERIALS)).toBeNull();
    expect(recipeWriteLines([...lines, { materialId: '', quantity: '3', basis: 'PIECE' }])).toEqual([
      { materialId: 'paper', quantity: '1.5', basis: 'PIECE' },
      { materialId: 'flex', quantity: '1.1', basis: 'SQUARE_METER' },
    ]);
  });
});

describe('RecipeEditor', () => {
  it('adds, edits and removes materials and shows the cost of one unit', async () => {
    const user = userEvent.setup();
    let latest: RecipeDraftLine[] = [];
    render(<Harness onLines={(lines) => (latest = lines)} />);
    expect(screen.getByText(/لن يُخصم شيء من المخزون/)).toBeTruthy();

    await user.click(screen.getByRole('button', { name: '+ إضافة خامة' }));
    await user.type(screen.getByPlaceholderText('1.5'), '1.5');
    expect(screen.getByRole('status').textContent).toContain('3.75 جم');

    await user.click(screen.getByRole('button', { name: '+ إضافة خامة' }));
    const [, secondMaterial] = screen.getAllByRole('combobox', { name: 'الخامة' });
    await user.selectOptions(secondMaterial!, 'flex');
    await user.type(screen.getAllByPlaceholderText('1.5')[1]!, '1.1');
    await user.selectOptions(screen.getAllByRole('combobox', { name: 'أساس الحساب' })[1]!, 'SQUARE_METER');
    expect(screen.getByRole('status').textContent).toContain('47.75 جم');
    expect(screen.getByRole('status').textContent).toContain('لكل متر مربع');
    expect(latest).toEqual([
      { materialId: 'paper', quantity: '1.5', basis: 'PIECE' },
      { materialId: 'flex', quantity: '1.1', basis: 'SQUARE_METER' },
    ]);

    await user.click(screen.getByRole('button', { name: 'حذف الخامة 1' }));
    expect(latest).toEqual([{ materialId: 'flex', quantity: '1.1', basis: 'SQUARE_METER' }]);
    expect(screen.getByRole('status').textContent).toContain('44.00 جم');
  });
});

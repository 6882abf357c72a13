// A product's recipe as the product dialog edits it: the materials one unit
// consumes, per piece or per square metre of the line's size.
import { toWesternDigits } from '../../core/ui';
import type { Material, RecipeBasis, RecipeDraftLine, RecipeLine, RecipeWriteLine } from './types';

export const RECIPE_BASES: ReadonlyArray<{ code: RecipeBasis; text: string }> = [
  { code: 'PIECE', text: 'لكل قطعة' },
  { code: 'SQUARE_METER', text: 'لكل متر مربع من المقاس' },
];

export function blankRecipeLine(materials: readonly Material[]): RecipeDraftLine {
  return { materialId: materials[0]?.id ?? '', quantity: '', basis: 'PIECE' };
}

export function recipeDraftOf(lines: readonly RecipeLine[] | undefined): RecipeDraftLine[] {
  return (lines ?? []).map((line) => ({ materialId: line.materialId, quantity: line.quantity, basis: line.basis }));
}

/** "1.5" → 1500 thousandths; null for anything that is not a decimal above zero with at most 3 decimals. */
export function quantityThousandths(text: string): number | null {
  const match = /^\s*(\d{1,12})(?:\.(\d{0,3}))?\s*$/.exec(toWesternDigits(text));
  if (!match) return null;
  const value = Number(match[1]) * 1000 + Number((match[2] ?? '').padEnd(3, '0'));
  return value > 0 ? value : null;
}

/** The lines as sent: lines without a material are left out, quantities as typed. */
export function recipeWriteLines(lines: readonly RecipeDraftLine[]): RecipeWriteLine[] {
  return lines
    .filter((line) => line.materialId !== '')
    .map((line) => ({ materialId: line.materialId, quantity: toWesternDigits(line.quantity.trim()), basis: line.basis }));
}

/**
 * Estimated material cost of one unit in piastres, at the materials' latest prices
 * (one piece, or one square metre for the lines counted by area); null while a
 * quantity is not a number.
 */
export function estimatedUnitCost(lines: readonly RecipeDraftLine[], materials: readonly Material[]): number | null {
  let total = 0;
  for (const line of lines) {
    if (line.materialId === '') continue;
    const thousandths = quantityThousandths(line.quantity);
    if (thousandths === null) return null;
    const price = materials.find((m) => m.id === line.materialId)?.latest_purchase_price_piastres ?? 0;
    total += Math.round((thousandths * price) / 1000);
  }
  return total;
}

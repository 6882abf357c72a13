import { formatThousandths } from '../../core/ui/format';

// Wording of the reports screen: its product type labels (other screens word
// them differently) and the growth figures of the monthly statement.

const PRODUCT_TYPE_LABELS: Record<string, string> = {
  BANNER: 'طباعة بانر / فليكس',
  LASER: 'قص ليزر ومجاميع',
  WEDDING_HANDMADE: 'هدايا وكروت هاند ميد',
  STICKER: 'طباعة ملصقات واستيكر',
  VINYL: 'فينيل مفرغ',
  TSHIRT: 'طباعة تيشرتات',
  MUG: 'طباعة مجات وسيراميك',
};

export function productTypeLabel(code: string): string {
  return PRODUCT_TYPE_LABELS[code] ?? code;
}

/** Zero counts as growth; a fall keeps the number's own minus sign. */
export function isGrowth(growthPercent: number): boolean {
  return growthPercent >= 0;
}

export function growthChipText(growthPercent: number): string {
  return isGrowth(growthPercent) ? `▲ +${growthPercent}%` : `▼ ${growthPercent}%`;
}

/** The badge's word and its figure, kept apart so the figure can be set left to right. */
export function growthBadgeParts(growthPercent: number): readonly [string, string] {
  return isGrowth(growthPercent) ? ['نمو ', `+${growthPercent}%`] : ['تراجع ', `${growthPercent}%`];
}

export function growthBadgeText(growthPercent: number): string {
  return growthBadgeParts(growthPercent).join('');
}

/** A ranking's quantity: thousandths of a unit as units with two decimals. */
export function quantityText(totalQtyScaled: number): string {
  return `${formatThousandths(totalQtyScaled, 2)} وحدة`;
}

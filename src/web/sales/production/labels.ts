// The board's own wording for step names and product types.

// Tested in this order, case-sensitive, first match wins; the workflows carry
// English step names from the catalogue's templates, Arabic ones show as typed.
const STEP_LABEL_RULES: ReadonlyArray<{ words: readonly string[]; label: string }> = [
  { words: ['Cut', 'Print'], label: 'مرحلة القص والطباعة' },
  { words: ['Assembl', 'Join'], label: 'مرحلة التجميع والتركيب' },
  { words: ['Quality', 'Check'], label: 'مرحلة الفحص والجودة' },
  { words: ['Deliver', 'Pack'], label: 'جاهز للتسليم والإنهاء' },
];

export function stepLabel(stepName: string | null | undefined): string {
  const name = stepName ?? '';
  const rule = STEP_LABEL_RULES.find(({ words }) => words.some((word) => name.includes(word)));
  return rule ? rule.label : name;
}

const PRODUCT_TYPE_LABELS: Readonly<Record<string, string>> = {
  BANNER: 'طباعة بانر',
  LASER: 'قص ليزر',
  WEDDING_HANDMADE: 'هاند ميد',
  STICKER: 'استيكر ملصق',
  VINYL: 'فينيل مفرغ',
  TSHIRT: 'طباعة تيشرت',
  MUG: 'طباعة مجات',
};

/** Badge text of a built-in kind; other codes show unchanged. */
export function productTypeLabel(productType: string | null | undefined): string {
  const code = productType ?? '';
  return Object.hasOwn(PRODUCT_TYPE_LABELS, code) ? (PRODUCT_TYPE_LABELS[code] ?? code) : code;
}

const GENERIC_PRODUCT = 'منتج';
const LOOKS_LIKE_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-|^[0-9a-f]{16,}$/i;

/**
 * A card's badge: the catalogue product's name, else the built-in kind's
 * label, else the code as typed; an id never reaches the worker.
 */
export function cardBadge(productName: string | null | undefined, productType: string | null | undefined): string {
  if (productName) return productName;
  const label = productTypeLabel(productType);
  return !label || LOOKS_LIKE_ID.test(label) ? GENERIC_PRODUCT : label;
}

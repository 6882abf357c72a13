// Unit tables of the catalogue screen.

/** Units offered when adding a material, in the form's order. */
export const MATERIAL_UNIT_CHOICES: ReadonlyArray<{ code: string; text: string }> = [
  { code: 'PIECE', text: 'قطعة (بالعدد)' },
  { code: 'SQUARE_METER', text: 'متر مربع (م²)' },
  { code: 'METER', text: 'متر طولي (م)' },
  { code: 'KILOGRAM', text: 'كيلو جرام (كجم)' },
  { code: 'PACK', text: 'رزمة / رول / علبة' },
];

// The list names the service's stored codes; anything else shows as it is.
const MATERIAL_UNIT_LABELS: Readonly<Record<string, string>> = {
  PIECE: 'قطعة',
  SQM: 'متر مربع',
  METER: 'متر طولي',
  KG: 'كيلو جرام',
  ROLL: 'رول',
};

export function materialUnitLabel(code: string | null | undefined): string {
  const unit = code ?? '';
  return Object.hasOwn(MATERIAL_UNIT_LABELS, unit) ? (MATERIAL_UNIT_LABELS[unit] ?? unit) : unit;
}

export const DEFAULT_SALE_UNIT = 'قطعة';

/** Default units of sale: the word stored and sent, and its text in the choice. */
export const SALE_UNIT_CHOICES: ReadonlyArray<{ value: string; text: string }> = [
  { value: 'قطعة', text: 'قطعة (بالعدد)' },
  { value: 'متر مربع', text: 'متر مربع (م²)' },
  { value: 'متر طولي', text: 'متر طولي (م)' },
  { value: 'طقم', text: 'طقم / مجموعة' },
  { value: 'علبة', text: 'علبة / رزمة' },
];

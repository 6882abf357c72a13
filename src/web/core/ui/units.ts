// Units of measure of materials, as more than one screen names them (the
// inventory's table, the dashboard's stock alerts). The list names the
// service's stored codes; anything else shows as it is.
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

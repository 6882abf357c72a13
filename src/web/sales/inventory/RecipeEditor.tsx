import { NumericInput, formatPiastres, materialUnitLabel } from '../../core/ui';
import { RECIPE_BASES, blankRecipeLine, estimatedUnitCost } from './recipe';
import type { Material, RecipeBasis, RecipeDraftLine } from './types';

export const RECIPE_TEXT = {
  title: 'خامات المنتج (تُخصم من المخزون عند تسجيل الطلب)',
  material: 'الخامة',
  quantity: 'الكمية',
  basis: 'أساس الحساب',
  add: '+ إضافة خامة',
  remove: 'حذف',
  removeLine: (n: number) => `حذف الخامة ${n}`,
  none: 'لا توجد خامات؛ لن يُخصم شيء من المخزون لهذا المنتج.',
  noMaterials: 'أضف الخامات أولاً من تبويب المخزون.',
  estimate: 'التكلفة التقديرية للخامات لوحدة واحدة:',
  perSquareMetre: '(الخامات المحسوبة بالمساحة لكل متر مربع)',
  badQuantity: 'أدخل كمية صحيحة أكبر من صفر لكل خامة (حتى 3 أرقام عشرية)',
} as const;

export interface RecipeEditorProps {
  lines: RecipeDraftLine[];
  materials: Material[];
  onChange: (lines: RecipeDraftLine[]) => void;
}

/** Edits what one unit of a product consumes: material, quantity and basis, with the estimated cost. */
export function RecipeEditor({ lines, materials, onChange }: RecipeEditorProps) {
  const cost = estimatedUnitCost(lines, materials);
  const byArea = lines.some((line) => line.basis === 'SQUARE_METER');
  function change(index: number, patch: Partial<RecipeDraftLine>) {
    onChange(lines.map((line, i) => (i === index ? { ...line, ...patch } : line)));
  }
  return (
    <fieldset className="space-y-2 rounded-xl border border-slate-200 p-3" aria-label={RECIPE_TEXT.title}>
      <legend className="px-1 text-sm font-bold text-slate-700">{RECIPE_TEXT.title}</legend>
      {lines.length === 0 && <p className="text-xs text-slate-500">{RECIPE_TEXT.none}</p>}
      {lines.map((line, index) => (
        <div key={index} className="grid grid-cols-12 items-end gap-2">
          <label className="col-span-5 text-xs text-slate-600">
            {RECIPE_TEXT.material}
            <select className="form-input" value={line.materialId} onChange={(e) => change(index, { materialId: e.target.value })}>
              {materials.map((material) => (
                <option key={material.id} value={material.id}>
                  {`${material.name} (${materialUnitLabel(material.unit_of_measure)})`}
                </option>
              ))}
            </select>
          </label>
          <label className="col-span-2 text-xs text-slate-600">
            {RECIPE_TEXT.quantity}
            <NumericInput value={line.quantity} onChange={(quantity) => change(index, { quantity })} placeholder="1.5" />
          </label>
          <label className="col-span-4 text-xs text-slate-600">
            {RECIPE_TEXT.basis}
            <select className="form-input" value={line.basis} onChange={(e) => change(index, { basis: e.target.value as RecipeBasis })}>
              {RECIPE_BASES.map((basis) => (
                <option key={basis.code} value={basis.code}>
                  {basis.text}
                </option>
              ))}
            </select>
          </label>
          <button
            type="button"
            className="col-span-1 rounded-lg px-2 py-2 text-xs font-bold text-rose-600 hover:bg-rose-50"
            aria-label={RECIPE_TEXT.removeLine(index + 1)}
            onClick={() => onChange(lines.filter((_, i) => i !== index))}
          >
            {RECIPE_TEXT.remove}
          </button>
        </div>
      ))}
      {materials.length === 0 ? (
        <p className="text-xs text-amber-700">{RECIPE_TEXT.noMaterials}</p>
      ) : (
        <button
          type="button"
          className="text-xs font-bold text-indigo-700 hover:underline"
          onClick={() => onChange([...lines, blankRecipeLine(materials)])}
        >
          {RECIPE_TEXT.add}
        </button>
      )}
      {lines.length > 0 && (
        <p className="text-sm text-slate-700" role="status">
          {cost === null ? (
            <span className="text-rose-600">{RECIPE_TEXT.badQuantity}</span>
          ) : (
            <>
              {RECIPE_TEXT.estimate} <bdi className="font-bold">{formatPiastres(cost)}</bdi>
              {byArea && <span className="text-xs text-slate-500"> {RECIPE_TEXT.perSquareMetre}</span>}
            </>
          )}
        </p>
      )}
    </fieldset>
  );
}

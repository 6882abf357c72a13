// Rules of the catalogue screen that do not depend on how it is drawn.
import { toWesternDigits } from '../../core/ui/digits';
import { piastresToPounds } from '../../core/ui/format';
import type { Workflow } from '../production/types';
import { DEFAULT_SALE_UNIT, deleteQuestion, switchedNotice } from './labels';
import { recipeDraftOf, recipeWriteLines } from './recipe';
import type { Material, MaterialCreateRequest, MaterialDraft, Product, ProductDraft, ProductWriteRequest } from './types';

/** Every new material goes to the default materials category. */
export const DEFAULT_MATERIAL_CATEGORY_ID = '018f3a5b-7c1d-7200-8001-000000000001';

/** Low when the stock is at or below the alert threshold (0 of 0 is low). */
export function isLowStock(material: Material): boolean {
  return (material.current_quantity_scaled ?? 0) <= (material.minimum_stock_threshold_scaled ?? 0);
}

export function isActiveProduct(product: Product): boolean {
  return product.is_active === true || product.is_active === 1;
}

/** A decimal typed into a number field; 0 when empty or not a number. */
function parseAmount(text: string): number {
  const value = Number.parseFloat(toWesternDigits(text));
  return Number.isFinite(value) ? value : 0;
}

export const EMPTY_MATERIAL: MaterialDraft = {
  name: '',
  unit: 'PIECE',
  price: '250.00',
  initialQuantity: '0',
  supplier: '',
  threshold: '0',
};

/** The draft after a material was added: unit, price and threshold stay for the next material of the same kind. */
export function nextMaterialDraft(draft: MaterialDraft): MaterialDraft {
  return { ...draft, name: '', supplier: '', initialQuantity: '0' };
}

export function materialCreateBody(draft: MaterialDraft): MaterialCreateRequest {
  const supplier = draft.supplier.trim();
  return {
    name: draft.name,
    categoryId: DEFAULT_MATERIAL_CATEGORY_ID,
    unitOfMeasure: draft.unit,
    latestPurchasePrice: draft.price,
    initialQuantity: parseAmount(draft.initialQuantity),
    supplierName: supplier === '' ? null : supplier,
    minimumStockThreshold: parseAmount(draft.threshold),
  };
}

/** A new product starts on the first workflow, in the default unit, without code or price. */
export function newProductDraft(workflows: readonly Workflow[]): ProductDraft {
  return {
    editing: null,
    name: '',
    workflowId: workflows[0]?.id ?? '',
    defaultUnit: DEFAULT_SALE_UNIT,
    code: '',
    price: '',
    materials: [],
  };
}

export function editProductDraft(product: Product): ProductDraft {
  return {
    editing: product,
    name: product.name,
    workflowId: product.workflow_id ?? '',
    defaultUnit: product.default_unit || DEFAULT_SALE_UNIT,
    code: product.code ?? '',
    price: typeof product.default_price_piastres === 'number' ? piastresToPounds(product.default_price_piastres) : '',
    materials: recipeDraftOf(product.materials),
  };
}

export function productWriteBody(draft: ProductDraft): ProductWriteRequest {
  return {
    name: draft.name,
    workflow_id: draft.workflowId === '' ? null : draft.workflowId,
    default_unit: draft.defaultUnit,
    code: draft.code.trim(),
    default_price: draft.price.trim(),
    materials: recipeWriteLines(draft.materials),
  };
}

/** The notice after switching: "✓ تم تعطيل المنتج "…" بنجاح". */
export function switchNotice(product: Product): string {
  return switchedNotice(isActiveProduct(product) ? 'off' : 'on', product.name);
}

export function deleteConfirmation(product: Product): string {
  return deleteQuestion(product.name);
}

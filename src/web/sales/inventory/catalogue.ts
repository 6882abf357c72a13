// Rules of the catalogue screen that do not depend on how it is drawn.
import { toWesternDigits } from '../../core/ui/digits';
import type { Material, MaterialCreateRequest, Product } from './types';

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

export interface MaterialDraft {
  name: string;
  unit: string;
  price: string;
  initialQuantity: string;
  supplier: string;
  threshold: string;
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

/** The notice after switching: "✓ تم تعطيل المنتج "…" بنجاح". */
export function switchNotice(product: Product): string {
  const action = isActiveProduct(product) ? 'تعطيل' : 'تفعيل';
  return `✓ تم ${action} المنتج "${product.name}" بنجاح`;
}

export function deleteConfirmation(product: Product): string {
  return `هل أنت تأكد من إرادة حذف المنتج "${product.name}"؟`;
}

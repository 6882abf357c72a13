import { describe, expect, it } from 'vitest';
import { isActiveProduct, isLowStock, materialCreateBody, switchNotice } from './catalogue';
import type { Material, MaterialDraft, Product } from './types';

const material = (current: number, threshold: number): Material => ({
  id: 'm',
  name: 'بانر',
  unit_of_measure: 'PIECE',
  current_quantity_scaled: current,
  latest_purchase_price_piastres: 0,
  minimum_stock_threshold_scaled: threshold,
});

describe('isLowStock', () => {
  it.each([
    [0, 0, true],
    [1, 0, false], // 0.001 in stock, threshold 0
    [5000, 5000, true],
    [4999, 5000, true],
    [5001, 5000, false],
  ])('%i in stock, threshold %i → low %s', (current, threshold, low) => {
    expect(isLowStock(material(current, threshold))).toBe(low);
  });
});

describe('materialCreateBody', () => {
  const draft: MaterialDraft = {
    name: 'لوح MDF 3 مم',
    unit: 'SQUARE_METER',
    price: '250.50',
    initialQuantity: '12.5',
    supplier: '  مصنع الأهرام  ',
    threshold: '2.25',
  };

  it('sends the price as typed, the amounts parsed and the supplier trimmed, in the default category', () => {
    expect(materialCreateBody(draft)).toEqual({
      name: 'لوح MDF 3 مم',
      categoryId: '018f3a5b-7c1d-7200-8001-000000000001',
      unitOfMeasure: 'SQUARE_METER',
      latestPurchasePrice: '250.50',
      initialQuantity: 12.5,
      supplierName: 'مصنع الأهرام',
      minimumStockThreshold: 2.25,
    });
  });

  it.each([
    ['', '', ''],
    ['   ', 'abc', '-'],
  ])('supplier %j is null, emptied or unreadable amounts are 0', (supplier, initialQuantity, threshold) => {
    const body = materialCreateBody({ ...draft, supplier, initialQuantity, threshold });
    expect(body.supplierName).toBeNull();
    expect(body.initialQuantity).toBe(0);
    expect(body.minimumStockThreshold).toBe(0);
  });
});

describe('products', () => {
  const product = (is_active: boolean | number): Product => ({ id: 'p', name: 'درع أكريليك', workflow_id: null, is_active });

  it.each([
    [true, true, '✓ تم تعطيل المنتج "درع أكريليك" بنجاح'],
    [1, true, '✓ تم تعطيل المنتج "درع أكريليك" بنجاح'],
    [false, false, '✓ تم تفعيل المنتج "درع أكريليك" بنجاح'],
    [0, false, '✓ تم تفعيل المنتج "درع أكريليك" بنجاح'],
  ])('is_active %j reads as %s; switching says %s', (flag, active, notice) => {
    expect(isActiveProduct(product(flag))).toBe(active);
    expect(switchNotice(product(flag))).toBe(notice);
  });
});

import { describe, expect, it } from 'vitest';
import { productTypeLabel, stepLabel } from './labels';

describe('stepLabel', () => {
  it.each([
    ['Cutting', 'مرحلة القص والطباعة'],
    ['Large Format Print', 'مرحلة القص والطباعة'],
    ['Check after Cut', 'مرحلة القص والطباعة'], // first rule wins
    ['Assembly', 'مرحلة التجميع والتركيب'],
    ['Join frames', 'مرحلة التجميع والتركيب'],
    ['Quality control', 'مرحلة الفحص والجودة'],
    ['Final Check', 'مرحلة الفحص والجودة'],
    ['Delivery', 'جاهز للتسليم والإنهاء'],
    ['Packing', 'جاهز للتسليم والإنهاء'],
    ['cutting and printing', 'cutting and printing'], // case-sensitive: unchanged
    ['quality check', 'quality check'],
    ['تصميم الملف', 'تصميم الملف'],
    ['', ''],
    [undefined, ''],
  ])('%j → %s', (name, label) => {
    expect(stepLabel(name)).toBe(label);
  });
});

describe('productTypeLabel', () => {
  it.each([
    ['BANNER', 'طباعة بانر'],
    ['LASER', 'قص ليزر'],
    ['WEDDING_HANDMADE', 'هاند ميد'],
    ['STICKER', 'استيكر ملصق'],
    ['VINYL', 'فينيل مفرغ'],
    ['TSHIRT', 'طباعة تيشرت'],
    ['MUG', 'طباعة مجات'],
    ['ACRYLIC-SHIELD', 'ACRYLIC-SHIELD'],
    ['toString', 'toString'],
  ])('%s → %s', (code, label) => {
    expect(productTypeLabel(code)).toBe(label);
  });
});

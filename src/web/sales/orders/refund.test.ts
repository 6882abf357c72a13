import { describe, expect, it } from 'vitest';
import { refundParts, refundSentence } from './refund';
import type { CollectedAmount } from './types';

const part = (method: string, amount_piastres: number): CollectedAmount => ({ method, amount_piastres });

describe('what a cancel pays back', () => {
  it.each<[string, CollectedAmount[], string]>([
    ['cash', [part('CASH', 60000)], 'سيُرد للعميل 600.00 جم نقداً'],
    ['a wallet', [part('VODAFONE_CASH', 5)], 'سيُرد للعميل 0.05 جم عبر فودافون كاش'],
    ['InstaPay', [part('INSTAPAY', 12345)], 'سيُرد للعميل 123.45 جم عبر إنستاباي'],
    ['a bank transfer', [part('BANK_TRANSFER', 100)], 'سيُرد للعميل 1.00 جم عبر تحويل بنكي'],
    ['a method it does not know', [part('CHEQUE', 100)], 'سيُرد للعميل 1.00 جم'],
    ['two methods', [part('CASH', 25000), part('INSTAPAY', 10000)], 'سيُرد للعميل 350.00 جم: 250.00 جم نقداً و100.00 جم عبر إنستاباي'],
  ])('by %s', (_case, parts, sentence) => {
    expect(refundSentence(parts)).toBe(sentence);
  });

  it.each<[string, CollectedAmount[] | null, CollectedAmount[]]>([
    ["the service's split", [part('CASH', 25000), part('INSTAPAY', 10000)], [part('CASH', 25000), part('INSTAPAY', 10000)]],
    ['the paid amount under the order method when the split cannot be had', null, [part('VODAFONE_CASH', 35000)]],
    ['the same when the split is empty (or all refunded)', [part('CASH', 0)], [part('VODAFONE_CASH', 35000)]],
  ])('is %s', (_case, collected, parts) => {
    expect(refundParts({ paid_amount_piastres: 35000, payment_method: 'VODAFONE_CASH' }, collected)).toEqual(parts);
  });

  it('is nothing on an unpaid order', () => {
    expect(refundParts({ paid_amount_piastres: 0, payment_method: 'CASH' }, null)).toEqual([]);
  });
});

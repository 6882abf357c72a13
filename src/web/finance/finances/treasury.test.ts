import { describe, expect, it } from 'vitest';
import { categoryListLabel, paymentListLabel, expenseTypeListLabel } from './labels';
import { addedByText, additionAmountText, additionBody, expenseBody, idempotencyKey, withdrawalBody } from './treasury';

describe('idempotency keys', () => {
  it.each(['EXP', 'WTH', 'ADD'] as const)('%s keys carry the prefix, the epoch milliseconds and five base-36 characters', (prefix) => {
    expect(idempotencyKey(prefix, 1765800000123)).toMatch(new RegExp(`^${prefix}-1765800000123-[0-9a-z]{5}$`));
  });

  it('gives a repeated submission a new key even within the same millisecond', () => {
    const keys = new Set(Array.from({ length: 50 }, () => idempotencyKey('EXP', 1)));
    expect(keys.size).toBe(50);
  });
});

describe('request bodies', () => {
  it('sends an expense in field order with the amount exactly as typed', () => {
    const body = expenseBody(
      { expenseType: 'VARIABLE', category: 'FUEL', amount: '12.5', paymentMethod: 'INSTAPAY', description: 'بنزين' },
      'EXP-1-abcde',
    );
    expect(Object.keys(body)).toEqual(['expenseType', 'category', 'amount', 'paymentMethod', 'description', 'idempotencyKey']);
    expect(body).toEqual({
      expenseType: 'VARIABLE',
      category: 'FUEL',
      amount: '12.5',
      paymentMethod: 'INSTAPAY',
      description: 'بنزين',
      idempotencyKey: 'EXP-1-abcde',
    });
    expect(expenseBody({ expenseType: 'FIXED', category: 'RENT', amount: '1', paymentMethod: 'CASH', description: '' }).description).toBe(
      'مصروف تشغيلي',
    );
  });

  it('sends a withdrawal and a manual addition in field order with their own fallbacks', () => {
    const withdrawal = withdrawalBody({ amount: '300', paymentMethod: 'CASH', reason: '' }, 'WTH-1-abcde');
    expect(Object.keys(withdrawal)).toEqual(['amount', 'paymentMethod', 'reason', 'idempotencyKey']);
    expect(withdrawal.reason).toBe('سحب شخصي للمالك');

    const addition = additionBody({ amount: '5000', paymentMethod: 'BANK_TRANSFER', reason: '  رأس مال  ' }, 'ADD-1-abcde');
    expect(addition).toEqual({ amount: '5000', paymentMethod: 'BANK_TRANSFER', reason: 'رأس مال', idempotencyKey: 'ADD-1-abcde' });
    expect(Object.keys(addition)).toEqual(['amount', 'paymentMethod', 'reason', 'idempotencyKey']);
  });
});

describe('list texts', () => {
  it('shows a manual addition by its formatted amount, else its piastres, and names who added it', () => {
    expect(additionAmountText({ amountEgp: '75.00', amount_piastres: 1 })).toBe('75.00');
    expect(additionAmountText({ amountEgp: '', amount_piastres: 150 })).toBe('1.50');
    expect(additionAmountText({ amount_piastres: 150 })).toBe('1.50');
    expect(addedByText({ added_by_name: 'منى', added_by_username: 'mona' })).toBe('منى');
    expect(addedByText({ added_by_name: '', added_by_username: 'mona' })).toBe('mona');
    expect(addedByText({})).toBe('مستخدم');
  });

  it('words the list labels apart from the form and shows unknown codes bare', () => {
    expect(categoryListLabel('RENT')).toBe('إيجار المقر');
    expect(categoryListLabel('TOOLS')).toBe('عدو ومستلزمات');
    expect(categoryListLabel('PRINTER_INK')).toBe('PRINTER_INK');
    expect(paymentListLabel('VODAFONE_CASH')).toBe('VODAFONE_CASH');
    expect(paymentListLabel('INSTAPAY')).toBe('إنستا باي (InstaPay)');
    expect([expenseTypeListLabel('FIXED'), expenseTypeListLabel('VARIABLE'), expenseTypeListLabel('OTHER')]).toEqual([
      'ثابت',
      'متغير',
      'متغير',
    ]);
  });
});

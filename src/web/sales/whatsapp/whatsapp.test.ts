import { describe, expect, it } from 'vitest';
import { egyptianMobile, readyMessage, whatsappAddress, DEFAULT_WHATSAPP_TEMPLATE } from './whatsapp';

describe('egyptianMobile', () => {
  it.each([
    ['01012345678', '201012345678'],
    ['٠١٠١٢٣٤٥٦٧٨', '201012345678'],
    ['۰۱۱۱۲۳۴۵۶۷۸', '201112345678'],
    ['+20 122 345 6789', '201223456789'],
    ['0020-155-123-4567', '201551234567'],
    ['201012345678', '201012345678'],
    ['1012345678', '201012345678'],
  ])('reads %s as %s', (typed, expected) => {
    expect(egyptianMobile(typed)).toBe(expected);
  });

  it.each(['0223456789', '01312345678', '0101234567', '010123456789', '+966501234567', 'غير مسجل', '', null])('refuses %s', (typed) => {
    expect(egyptianMobile(typed)).toBeNull();
  });
});

describe('the ready message', () => {
  it('fills every placeholder and encodes the text into the address', () => {
    const text = readyMessage(DEFAULT_WHATSAPP_TEMPLATE, { name: 'أحمد', orderNumber: 'ORD-7', remaining: '150.00' });
    expect(text).toBe('مرحباً أحمد، طلبك رقم ORD-7 جاهز للاستلام. المتبقي: 150.00 جم.');
    expect(readyMessage('{name} {name} {other}', { name: 'x', orderNumber: '', remaining: '' })).toBe('x x {other}');
    const address = whatsappAddress('٠١٠١٢٣٤٥٦٧٨', text)!;
    expect(address.startsWith('https://wa.me/201012345678?text=')).toBe(true);
    expect(decodeURIComponent(address.split('?text=')[1]!)).toBe(text);
    expect(whatsappAddress('0223456789', text)).toBeNull();
  });
});

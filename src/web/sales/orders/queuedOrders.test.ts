import { describe, expect, it } from 'vitest';
import type { OrderItemRequest } from './types';
import { customerNameOf, entryFromPayload, rowOf, typedTotal } from './queuedOrders';

const line = (unitPrice: string, quantity: string): OrderItemRequest => ({
  productType: 'BANNER',
  itemDescription: 'x',
  widthCm: null,
  heightCm: null,
  unitPrice,
  quantity,
});

describe('a queued order as the panel shows it', () => {
  it.each([
    [[line('150.00', '1.000')], '150.00 جم'],
    [[line('150', '2'), line('10.00', '10.000')], '400.00 جم'],
    [[line('0.33', '3.5')], '1.16 جم'],
    [[], '0.00 جم'],
    // Texts the service will refuse show as typed, so the cashier sees what was sent.
    [[line('150,00', '1.000')], '150,00 × 1.000'],
    [[line('١٥٠', '1'), line('10', 'x')], '١٥٠ × 1 + 10 × x'],
  ])('lines %j come to %s', (items, expected) => {
    expect(typedTotal(items)).toBe(expected);
  });

  it('names the customer typed with the order, else the listed one, else by id', () => {
    const customers = [{ id: '7', name: 'مطبعة النور' }];
    expect(customerNameOf({ customerId: '', customer: { name: 'سارة', phone: '010' } }, customers)).toBe('سارة');
    expect(customerNameOf({ customerId: '7' }, customers)).toBe('مطبعة النور');
    expect(customerNameOf({ customerId: 9 }, customers)).toBe('عميل رقم 9');
  });

  it('tells a refusal from a wait and fills the entry form from the payload', () => {
    const payload = { customerId: '', customer: { name: 'سارة', phone: '010' }, paymentMethod: 'INSTAPAY', items: [line('150,00', '1')] };
    const operation = {
      operationId: 'op',
      entityType: 'orders',
      entityId: null,
      action: 'INSERT',
      idempotencyKey: 'k',
      payload,
      clientTimestamp: '2026-08-30T09:15:00.000Z',
    };
    expect(rowOf({ operation, lastPush: null }, [])).toMatchObject({ refused: false, message: null, isOrder: true, customerName: 'سارة' });
    expect(rowOf({ operation, lastPush: { state: 'REJECTED', message: 'سعر غير صالح', at: 't' } }, [])).toMatchObject({
      refused: true,
      message: 'سعر غير صالح',
      lastPushAt: 't',
    });
    expect(entryFromPayload(payload)).toEqual({
      customerId: '',
      newCustomerName: 'سارة',
      newCustomerPhone: '010',
      paymentMethod: 'INSTAPAY',
      items: [line('150,00', '1')],
      dueDay: '',
      dueTime: '',
    });
    expect(entryFromPayload({ customerId: 7, paymentMethod: 'BITCOIN' })).toMatchObject({
      customerId: '7',
      paymentMethod: 'CASH',
      items: [],
    });
  });
});

import { afterEach, describe, expect, it, vi } from 'vitest';
import { syncEngine } from '../../core/sync';
import { fakeService, ok } from '../../test/fakeService';
import { newEntry, paymentTerms, saveOrder } from './orderEntry';
import { entryFromPayload } from './queuedOrders';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the deposit taken with an order', () => {
  it.each([
    ['', { paymentMethod: 'CASH' }],
    ['   ', { paymentMethod: 'CASH' }],
    [' 50.5 ', { paymentMethod: 'CASH', paidAmount: '50.5' }],
    ['٥٠', { paymentMethod: 'CASH', paidAmount: '٥٠' }],
    // Nothing paid yet is a deposit too: dropped, the order would count as paid in full.
    ['0', { paymentMethod: 'CASH', paidAmount: '0' }],
    ['٠', { paymentMethod: 'CASH', paidAmount: '٠' }],
    [' 0.00 ', { paymentMethod: 'CASH', paidAmount: '0.00' }],
  ])('typed as "%s" goes out as %j', (typed, terms) => {
    expect(paymentTerms({ ...newEntry(), paidAmount: typed })).toEqual(terms);
  });

  it('is sent with the order, and kept in the queued copy when the service is out of reach', async () => {
    const service = fakeService({ 'POST /api/v1/orders': ok({ id: 'o1' }, 201) });
    const entry = {
      ...newEntry(),
      items: [{ ...newEntry().items[0]!, productType: 'BANNER' }],
      customerId: 'c1',
      paymentMethod: 'INSTAPAY' as const,
      paidAmount: '100',
    };
    expect(await saveOrder(entry, 'tok')).toEqual({ kind: 'saved', orderNumber: null, orderId: 'o1' });
    expect(service.to('POST /api/v1/orders')[0]?.body).toMatchObject({ customerId: 'c1', paymentMethod: 'INSTAPAY', paidAmount: '100' });

    service.on('POST /api/v1/orders', 'unreachable');
    const enqueue = vi.spyOn(syncEngine, 'enqueueMutation').mockResolvedValue(undefined as never);
    expect(await saveOrder(entry, 'tok')).toEqual({ kind: 'queued' });
    expect(enqueue.mock.calls[0]?.[4]).toMatchObject({ customerId: 'c1', paidAmount: '100' });
  });
});

describe('a deposit of zero', () => {
  it.each(['0', '٠', '0.00'])('typed as "%s" is queued with the order and kept when the queued order is edited', async (typed) => {
    fakeService({ 'POST /api/v1/orders': 'unreachable' });
    const enqueue = vi.spyOn(syncEngine, 'enqueueMutation').mockResolvedValue(undefined as never);
    const blank = newEntry();
    const entry = { ...blank, customerId: 'c1', paidAmount: typed, items: blank.items.map((item) => ({ ...item, productType: 'BANNER' })) };
    expect(await saveOrder(entry, 'tok')).toEqual({ kind: 'queued' });
    const payload = enqueue.mock.calls[0]?.[4] as Record<string, unknown>;
    expect(payload).toMatchObject({ customerId: 'c1', paymentMethod: 'CASH', paidAmount: typed });
    expect(paymentTerms(entryFromPayload(payload))).toEqual({ paymentMethod: 'CASH', paidAmount: typed });
  });
});

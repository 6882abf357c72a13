import { describe, expect, it } from 'vitest';
import { defaultDrawer, holdsCash, SAFE, withDrawer, type OpenDrawer } from './drawers';

const drawer = (id: string, userId: string): OpenDrawer => ({ id, number: 1, userId, userName: userId });

describe('the drawer cash goes through', () => {
  it('starts from the own shift, else the only open one, else asks', () => {
    expect(defaultDrawer([drawer('a', 'u1'), drawer('b', 'u2')], 'u2')).toBe('b');
    expect(defaultDrawer([drawer('a', 'u1')], 'owner')).toBe('a');
    expect(defaultDrawer([drawer('a', 'u1'), drawer('b', 'u2')], 'owner')).toBe('');
    expect(defaultDrawer([], 'owner')).toBe('');
  });

  it('names the drawer only for cash', () => {
    expect(withDrawer({ amount: '5' }, 'CASH', 'a')).toEqual({ amount: '5', cashSessionId: 'a' });
    expect(withDrawer({ amount: '5' }, 'INSTAPAY', 'a')).toEqual({ amount: '5' });
    expect(withDrawer({ amount: '5' }, 'CASH', '')).toEqual({ amount: '5' });
    expect(withDrawer({ amount: '5' }, 'CASH', SAFE)).toEqual({ amount: '5', cashSessionId: '' });
  });

  it.each([
    ['CASH', undefined, true], // no deposit typed: paid in full
    ['CASH', '', true],
    ['CASH', '50', true],
    ['CASH', '0', false],
    ['DEFERRED', undefined, false],
    ['INSTAPAY', '50', false],
  ])('a queued %s order with deposit %s holds drawer cash: %s', (paymentMethod, paidAmount, held) => {
    const payload: Record<string, unknown> = { paymentMethod, ...(paidAmount === undefined ? {} : { paidAmount }) };
    expect(holdsCash({ entityType: 'orders', action: 'INSERT', payload })).toBe(held);
  });
});

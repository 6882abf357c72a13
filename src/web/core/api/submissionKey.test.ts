import { describe, expect, it } from 'vitest';
import { makeIdempotencyKey, SubmissionKey } from './submissionKey';

describe('submission keys', () => {
  it('makes prefix, epoch milliseconds and five base-36 characters, distinct within one millisecond', () => {
    expect(makeIdempotencyKey('IDEM-ORD', 1765800000123)).toMatch(/^IDEM-ORD-1765800000123-[0-9a-z]{5}$/);
    expect(new Set(Array.from({ length: 50 }, () => makeIdempotencyKey('EXP', 1))).size).toBe(50);
  });

  it('keeps the key for the same values, makes a new one for other values and after a success', () => {
    const keys = new SubmissionKey('EXP');
    const first = keys.for({ amount: '10', reason: 'x' });
    expect(keys.for({ amount: '10', reason: 'x' })).toBe(first);
    const changed = keys.for({ amount: '11', reason: 'x' });
    expect(changed).not.toBe(first);
    expect(keys.for({ amount: '11', reason: 'x' })).toBe(changed);
    keys.done();
    expect(keys.for({ amount: '11', reason: 'x' })).not.toBe(changed);
  });
});

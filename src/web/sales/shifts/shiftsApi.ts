// The shift calls: all direct, the shift is never read from a cached copy
// (an old copy would show a drawer that is no longer there).
import { directRequest, type DirectResult } from '../../core/api';
import type { CashShift } from './types';

export { SubmissionKey, type DirectResult } from '../../core/api';

export const SHIFTS_PATH = '/api/v1/cash-sessions';

export function readCurrentShift(token: string): Promise<DirectResult<CashShift | null>> {
  return directRequest<CashShift | null>(`${SHIFTS_PATH}/current`, { token });
}

export function readShifts(token: string): Promise<DirectResult<{ items?: CashShift[] } | null>> {
  return directRequest<{ items?: CashShift[] } | null>(SHIFTS_PATH, { token });
}

export function openShift(token: string, body: { openingCash: string; idempotencyKey: string }) {
  return directRequest<CashShift>(SHIFTS_PATH, { token, method: 'POST', body });
}

export function closeShift(token: string, id: string, body: { countedCash: string; note: string; idempotencyKey: string }) {
  return directRequest<CashShift>(`${SHIFTS_PATH}/${encodeURIComponent(id)}/close`, { token, method: 'POST', body });
}

// The shift calls: all direct, the shift is never read from a cached copy
// (an old copy would show a drawer that is no longer there).
import { directRequest, type DirectResult } from '../../core/api';
import type { OpenDrawer } from './drawers';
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

export function readOpenDrawers(token: string) {
  return directRequest<{ items?: OpenDrawer[] }>(`${SHIFTS_PATH}/open`, { token });
}

export interface PayoutRules {
  capPiastres: number;
  capEgp: string;
  categories: string[];
}

export const PAYOUT_RULES_PATH = '/api/v1/settings/drawer-payouts';

export function readPayoutRules(token: string) {
  return directRequest<PayoutRules>(PAYOUT_RULES_PATH, { token });
}

export function savePayoutRules(token: string, body: { cap: string; categories: string[]; idempotencyKey: string }) {
  return directRequest<PayoutRules>(PAYOUT_RULES_PATH, { token, method: 'PUT', body });
}

export function payOut(token: string, body: { category: string; amount: string; description: string; idempotencyKey: string }) {
  return directRequest<{ id: string; amountEgp: string }>('/api/v1/drawer-payouts', { token, method: 'POST', body });
}

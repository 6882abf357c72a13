// The treasury screen's calls: the four cached reads, the movement writes and the cached reads they make stale.
import { apiClient, type Envelope } from '../../core/api';
import type { Expense, ManualAddition, MovementKind, OwnerWithdrawal, TreasuryBalance } from './types';

export { ApiError, failureMessage, makeIdempotencyKey, SubmissionKey } from '../../core/api';

export const TREASURY_PATHS = {
  expenses: '/api/v1/expenses',
  withdrawals: '/api/v1/owner-withdrawals',
  balance: '/api/v1/treasury/actual-balance',
  additions: '/api/v1/treasury/manual-additions',
  addition: '/api/v1/treasury/manual-addition',
} as const;

type Items<T> = { items?: T[] } | null | undefined;

/** The treasury's four reads, live or from the local copy; rejects when one of them cannot be had. */
export function readTreasury(token: string) {
  return Promise.all([
    apiClient.get<Items<Expense>>(TREASURY_PATHS.expenses, token),
    apiClient.get<Items<OwnerWithdrawal>>(TREASURY_PATHS.withdrawals, token),
    apiClient.get<TreasuryBalance | null>(TREASURY_PATHS.balance, token),
    apiClient.get<Items<ManualAddition>>(TREASURY_PATHS.additions, token),
  ] as const);
}

/** Where each kind of movement is posted and the cached reads it makes stale. */
const MOVEMENT_PATHS: Record<MovementKind, { path: string; stale: readonly string[] }> = {
  expense: { path: TREASURY_PATHS.expenses, stale: [TREASURY_PATHS.expenses, TREASURY_PATHS.balance] },
  withdrawal: { path: TREASURY_PATHS.withdrawals, stale: [TREASURY_PATHS.withdrawals, TREASURY_PATHS.balance] },
  addition: { path: TREASURY_PATHS.addition, stale: [TREASURY_PATHS.balance, TREASURY_PATHS.additions] },
};

/** Records one movement; rejects when the service cannot be reached. */
export function postMovement(kind: MovementKind, body: unknown, token: string) {
  return apiClient.post<Envelope>(MOVEMENT_PATHS[kind].path, body, token);
}

/** After a recorded movement its cached reads are stale: dropping them keeps an unreachable service from bringing them back. */
export async function dropStaleReads(kind: MovementKind): Promise<void> {
  await Promise.all(MOVEMENT_PATHS[kind].stale.map((path) => apiClient.invalidateCache(path)));
}

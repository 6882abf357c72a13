// A cashier's shift as the service answers it.

export interface MethodTotals {
  inEgp: string;
  outEgp: string;
  netEgp: string;
  netPiastres: number;
  /** Only cash counts into the drawer; the other methods are listed apart. */
  countsInDrawer: boolean;
}

export interface CashShift {
  id: string;
  number: number;
  userName: string;
  status: 'OPEN' | 'CLOSED';
  openedAt: string;
  closedAt: string | null;
  note: string | null;
  openingCashEgp: string;
  expectedCashEgp: string;
  countedCashEgp: string | null;
  differenceEgp: string | null;
  differencePiastres?: number;
  differenceKind?: 'SHORT' | 'OVER' | 'NONE';
  byMethod: Record<string, MethodTotals>;
  ordersCount: number;
  collectionsEgp: string;
  refundsEgp: string;
  expensesEgp: string;
  withdrawalsEgp?: string;
  additionsEgp?: string;
}

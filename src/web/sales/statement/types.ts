export type StatementKind = 'ORDER' | 'PAYMENT' | 'CANCELLATION' | 'REFUND';

export interface StatementLine {
  date: string;
  kind: StatementKind | (string & {});
  reference: string;
  debitEgp: string;
  creditEgp: string;
  balanceEgp: string;
  debitPiastres?: number;
  creditPiastres?: number;
}

export interface Statement {
  customerName: string;
  customerPhone: string;
  dateFrom: string | null;
  dateTo: string | null;
  openingBalanceEgp: string;
  lines: StatementLine[];
  totalDebitEgp: string;
  totalCreditEgp: string;
  closingBalanceEgp: string;
}

// Records of the reports screen: the monthly statement, the cash flow, the rankings and an order's profitability.

/** The span the rankings cover. */
export type ReportPeriod = 'THIS_MONTH' | 'LAST_3_MONTHS' | 'FULL_YEAR';

export type ReportTab = 'pnl' | 'cashflow' | 'products' | 'customers' | 'orderInspector';

export interface PnlMonth {
  monthStr: string;
  revenueEgp: string;
  cogsEgp: string;
  expensesEgp: string;
  netProfitEgp: string;
}

export interface MonthlyPnl {
  currentMonth: PnlMonth;
  previousMonth: PnlMonth;
  growthPercent: number;
}

export interface CashFlowSummary {
  byMethod: { cashEgp: string; vodafoneCashEgp: string; instaPayEgp: string; bankTransferEgp: string };
  totalCollectedEgp: string;
  outstandingEgp: string;
}

export interface TopProductRow {
  productType: string;
  orderCount: number;
  totalQtyScaled: number;
  totalRevenueEgp: string;
}

export interface TopCustomerRow {
  customerName: string;
  customerPhone: string;
  orderCount: number;
  totalRevenueEgp: string;
  totalOutstandingEgp: string;
}

export interface OrderProfitability {
  orderId: string | number;
  orderNumber: string;
  revenueEgp: string;
  materialCostEgp: string;
  externalServiceCostEgp: string;
  grossProfitEgp: string;
}

/** An order the inspector offers. */
export interface OrderChoice {
  id: string | number;
  order_number: string;
  customer_name: string;
}

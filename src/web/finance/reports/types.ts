// Records of the reports screen: the monthly statement, the cash flow, the rankings and an order's profitability.

/** The span the rankings cover. */
export type ReportPeriod = 'THIS_MONTH' | 'LAST_3_MONTHS' | 'FULL_YEAR';

export type ReportTab = 'pnl' | 'cashflow' | 'products' | 'customers' | 'orderInspector';

export interface PnlMonth {
  monthStr: string;
  revenueEgp: string;
  cogsEgp: string;
  expensesEgp: string;
  /** What the drawers came to at their counts (surpluses less shortages); absent from older services. */
  shiftDifferencesEgp?: string;
  netProfitEgp: string;
}

export interface MonthlyPnl {
  currentMonth: PnlMonth;
  previousMonth: PnlMonth;
  growthPercent: number;
  /** Each row's change against the same days of the month before. */
  revenueGrowthPercent?: number;
  cogsGrowthPercent?: number;
  expensesGrowthPercent?: number;
  /** What the two columns cover, e.g. "days 1 to 16 of each month". */
  comparisonNote?: string;
}

export interface CashFlowSummary {
  byMethod: { cashEgp: string; vodafoneCashEgp: string; instaPayEgp: string; bankTransferEgp: string };
  totalCollectedEgp: string;
  outstandingEgp: string;
}

export interface TopProductRow {
  productType: string;
  /** The catalogue product's name, else the product type's label. */
  label?: string;
  /** The unit the quantity counts in. */
  unit?: string;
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
  /** The materials the order consumed, net of returns. */
  materials?: OrderMaterialRow[];
}

export interface OrderMaterialRow {
  materialName: string;
  unit: string;
  quantityScaled: number;
  costEgp: string;
}

/** An order the inspector offers. */
export interface OrderChoice {
  id: string | number;
  order_number: string;
  customer_name: string;
}

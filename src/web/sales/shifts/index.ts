export { CashShiftBar } from './CashShiftBar';
export { ZReport, ZReportBody } from './ZReport';
export type { CashShift } from './types';

export { CashShiftBar } from './CashShiftBar';
export { ZReport, ZReportBody } from './ZReport';
export type { CashShift } from './types';
export { DrawerSelect } from './DrawerSelect';
export { defaultDrawer, withDrawer, type OpenDrawer } from './drawers';
export { readPayoutRules, savePayoutRules, type PayoutRules } from './shiftsApi';

export { CustomerStatement } from './CustomerStatement';
export { STATEMENT_TEXT } from './labels';
export type { Statement, StatementLine } from './types';
export { CustomerAccountLink } from './CustomerAccountLink';

export { AuditTab } from './AuditTab';
export { AUDIT_TEXT } from './labels';

// The audit log's one call: a page of events, newest first.
import { directRequest } from '../../core/api';

export { failureMessage } from '../../core/api';

/** One recorded event as the service sends it. */
export interface AuditEvent {
  id: number;
  kind: string;
  createdAt: string;
  userId: string | null;
  userName: string | null;
  entityType: string;
  entityId: string;
  /** The order the event concerns (directly or through one of its jobs), when it does. */
  orderNumber: string | null;
  /** The money the event is about, in piastres, when it carries any. */
  amountPiastres: number | null;
  details: Record<string, unknown>;
}

export interface AuditUser {
  id: string;
  name: string;
}

export interface AuditPage {
  items: AuditEvent[];
  /** Asks for the next (older) page; null on the last one. */
  nextCursor: string | null;
  /** How many events match the filters in all. */
  total: number;
  /** Everyone the filter by user offers. */
  users: AuditUser[];
}

/** The filters as the user chose them; an empty text leaves that filter out. */
export interface AuditFilters {
  kind: string;
  userId: string;
  dateFrom: string;
  dateTo: string;
}

export const AUDIT_PATH = '/api/v1/audit-events';

export function auditQuery(filters: AuditFilters, cursor: string | null): string {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(filters)) if (value) query.set(name, value);
  if (cursor) query.set('cursor', cursor);
  const text = query.toString();
  return text ? `${AUDIT_PATH}?${text}` : AUDIT_PATH;
}

/** A page for the filters after `cursor`; rejects with the failed result, for the load's failure strip. */
export async function readAuditPage(token: string, filters: AuditFilters, cursor: string | null): Promise<AuditPage> {
  const answer = await directRequest<AuditPage | null>(auditQuery(filters, cursor), { token });
  if (answer.kind !== 'ok' || !answer.data) throw answer;
  return answer.data;
}

// A customer's statement, read direct: it is printed, never shown from an old copy.
import { directRequest } from '../../core/api';
import type { Statement } from './types';

export function readStatement(token: string, customerId: string, from: string, to: string) {
  const query = new URLSearchParams();
  if (from) query.set('dateFrom', from);
  if (to) query.set('dateTo', to);
  const text = query.toString();
  return directRequest<Statement>(`/api/v1/customers/${encodeURIComponent(customerId)}/statement${text ? `?${text}` : ''}`, { token });
}

// The treasury's one list of every movement of a period, for its export.
import { directRequest } from '../../core/api';

export interface Movement {
  date: string;
  kind: string;
  paymentMethod: string;
  amountPiastres: number;
  reference: string;
  description: string;
}

export function readMovements(token: string, from: string, to: string) {
  const query = new URLSearchParams();
  if (from) query.set('dateFrom', from);
  if (to) query.set('dateTo', to);
  return directRequest<{ items?: Movement[] }>(`/api/v1/treasury/movements?${query.toString()}`, { token });
}

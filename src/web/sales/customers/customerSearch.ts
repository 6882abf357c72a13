import { toWesternDigits } from '../../core/ui/digits';

import type { Customer } from './types';

/**
 * The register's search: a lower-cased name match or a phone match as typed,
 * with digits from an Arabic keyboard ("٠١٠") read as Western ones on both
 * sides. The search text is taken untrimmed, so an empty one keeps every row.
 */
export function filterCustomers(customers: readonly Customer[], search: string): Customer[] {
  const western = toWesternDigits(search);
  const lowered = western.toLowerCase();
  return customers.filter(
    (customer) =>
      toWesternDigits(customer.name ?? '')
        .toLowerCase()
        .includes(lowered) || toWesternDigits(customer.phone ?? '').includes(western),
  );
}

/** A customer as the service lists it; any field but `id` may be missing in older records. */
export interface Customer {
  id: string;
  name?: string;
  phone?: string;
  address?: string;
  createdAt?: string;
}

/**
 * The register's search: a lower-cased name match or a phone match exactly as
 * typed. The search text is taken untrimmed, so an empty one keeps every row.
 */
export function filterCustomers(customers: readonly Customer[], search: string): Customer[] {
  const lowered = search.toLowerCase();
  return customers.filter(
    (customer) => (customer.name ?? '').toLowerCase().includes(lowered) || (customer.phone ?? '').includes(search),
  );
}

// The register as a spreadsheet, with what each customer owes.
import { localDateTimeText, type CsvTable } from '../../core/export';
import { piastresToPounds } from '../../core/ui';
import { EXPORT_HEADERS } from './labels';
import type { Customer } from './types';

/** A customer who owes money on their orders. */
export function owing(customer: Customer): boolean {
  return (customer.balanceOwedPiastres ?? 0) > 0;
}

export function customersTable(customers: readonly Customer[], day: string): CsvTable {
  return {
    fileName: `customers-${day}.csv`,
    headers: EXPORT_HEADERS,
    rows: customers.map((customer) => [
      customer.name ?? '',
      customer.phone ?? '',
      customer.address ?? '',
      localDateTimeText(customer.createdAt),
      piastresToPounds(customer.balanceOwedPiastres ?? 0),
    ]),
  };
}

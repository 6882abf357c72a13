import { formatDateNumeric } from '../../core/ui';
import { COLUMNS, TEXT } from './labels';
import type { Customer } from './types';

/** The register's table of the customers the search leaves; a customer without a date shows today's. */
export function CustomerTable({ customers }: { customers: readonly Customer[] }) {
  const today = new Date().toISOString();
  return (
    <div className="erp-card overflow-x-auto" tabIndex={0} role="region" aria-label={TEXT.table}>
      {customers.length === 0 ? (
        <p className="p-10 text-center text-sm font-semibold text-slate-500">{TEXT.empty}</p>
      ) : (
        <table className="qimo-table">
          <thead>
            <tr>
              {COLUMNS.map((column) => (
                <th key={column}>{column}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {customers.map((customer) => (
              <tr key={customer.id}>
                <td className="font-bold">{customer.name}</td>
                <td>
                  {customer.phone ? (
                    <span dir="ltr" className="font-mono">
                      {customer.phone}
                    </span>
                  ) : (
                    <span className="text-slate-400">{TEXT.noPhone}</span>
                  )}
                </td>
                <td>{customer.address || TEXT.noAddress}</td>
                <td>{formatDateNumeric(customer.createdAt || today)}</td>
                <td>
                  <span className="badge badge-success">{TEXT.active}</span>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

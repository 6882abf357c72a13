import { formatDateNumeric, formatPiastres } from '../../core/ui';
import { STATEMENT_TEXT } from '../statement';
import { COLUMNS, TEXT } from './labels';
import type { Customer } from './types';

/** The register's table of the customers the search leaves; a customer without a date shows today's. */
export function CustomerTable({ customers, onStatement }: { customers: readonly Customer[]; onStatement?: (customer: Customer) => void }) {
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
                <td className={(customer.balanceOwedPiastres ?? 0) > 0 ? 'font-bold whitespace-nowrap text-rose-700' : 'whitespace-nowrap'}>
                  {customer.balanceOwedPiastres === undefined ? '' : formatPiastres(customer.balanceOwedPiastres)}
                </td>
                <td>
                  <span className="badge badge-success">{TEXT.active}</span>
                </td>
                <td>
                  {onStatement && (
                    <button
                      type="button"
                      className="btn-secondary whitespace-nowrap"
                      title={STATEMENT_TEXT.buttonTip}
                      onClick={() => onStatement(customer)}
                    >
                      {STATEMENT_TEXT.button}
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

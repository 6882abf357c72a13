import { TOP_CUSTOMERS_COLUMNS, TOP_CUSTOMERS_TEXT } from './labels';
import { Ranking } from './ReportParts';
import type { TopCustomerRow } from './types';

/** The customers who bought the most in the chosen period, with what they still owe. */
export function TopCustomersTab({ rows }: { rows: TopCustomerRow[] }) {
  return (
    <Ranking title={TOP_CUSTOMERS_TEXT.title} empty={TOP_CUSTOMERS_TEXT.empty} rows={rows.length}>
      <table className="qimo-table">
        <thead>
          <tr>
            {TOP_CUSTOMERS_COLUMNS.map((column) => (
              <th key={column}>{column}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => (
            <tr key={`${row.customerPhone}-${index}`}>
              <td className="font-bold text-slate-400">{index + 1}</td>
              <td className="font-bold">{row.customerName}</td>
              <td dir="ltr" className="text-right">
                {row.customerPhone}
              </td>
              <td>{TOP_CUSTOMERS_TEXT.orders(row.orderCount)}</td>
              <td className="font-bold text-emerald-700">{row.totalRevenueEgp}</td>
              <td className="font-bold text-rose-700">{row.totalOutstandingEgp}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </Ranking>
  );
}

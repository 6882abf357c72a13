import { productTypeLabel, quantityText, TOP_PRODUCTS_COLUMNS, TOP_PRODUCTS_TEXT } from './labels';
import { Ranking } from './ReportParts';
import type { TopProductRow } from './types';

/** The best-selling products of the chosen period. */
export function TopProductsTab({ rows }: { rows: TopProductRow[] }) {
  return (
    <Ranking title={TOP_PRODUCTS_TEXT.title} empty={TOP_PRODUCTS_TEXT.empty} rows={rows.length}>
      <table className="qimo-table">
        <thead>
          <tr>
            {TOP_PRODUCTS_COLUMNS.map((column) => (
              <th key={column}>{column}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => (
            <tr key={`${row.productType}-${index}`}>
              <td className="font-bold text-slate-400">{index + 1}</td>
              <td className="font-bold">{row.label ?? productTypeLabel(row.productType)}</td>
              <td>{TOP_PRODUCTS_TEXT.orders(row.orderCount)}</td>
              <td>{quantityText(row.totalQtyScaled, row.unit)}</td>
              <td className="font-bold text-emerald-700">{row.totalRevenueEgp}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </Ranking>
  );
}

import { formatDateNumeric, TableRegion } from '../../core/ui';
import { ADDITION_COLUMNS, ADDITION_TEXT, paymentListLabel, TREASURY_TEXT } from './labels';
import { addedByText, additionAmountText } from './treasury';
import type { ManualAddition } from './types';

/** The manual additions tab: their list and the button that opens the addition dialog. */
export function AdditionsTab({ rows, onAddMoney }: { rows: ManualAddition[]; onAddMoney: () => void }) {
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h3 className="text-base font-black text-slate-900">{ADDITION_TEXT.heading}</h3>
        <button type="button" className="btn-primary" onClick={onAddMoney}>
          <span aria-hidden="true">{TREASURY_TEXT.addMoneyIcon}</span>
          <span>{ADDITION_TEXT.addMoney}</span>
        </button>
      </div>
      <TableRegion label={ADDITION_TEXT.table} columns={ADDITION_COLUMNS} empty={ADDITION_TEXT.empty} rowCount={rows.length}>
        {rows.map((row) => (
          <tr key={row.id}>
            <td>{row.reason}</td>
            <td className="font-bold whitespace-nowrap text-emerald-700">{ADDITION_TEXT.amount(additionAmountText(row))}</td>
            <td>{paymentListLabel(row.payment_method)}</td>
            <td>{addedByText(row)}</td>
            <td className="whitespace-nowrap">{formatDateNumeric(row.created_at)}</td>
          </tr>
        ))}
      </TableRegion>
    </div>
  );
}

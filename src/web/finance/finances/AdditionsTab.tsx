import { EmptyList, formatDateNumeric } from '../../core/ui';
import { paymentListLabel } from './labels';
import { addedByText, additionAmountText, type ManualAddition } from './treasury';

/** The manual additions tab: their list and the button that opens the addition dialog. */
export function AdditionsTab({ rows, onAddMoney }: { rows: ManualAddition[]; onAddMoney: () => void }) {
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h3 className="text-base font-black text-slate-900">سجل إيداعات وتدعيمات الخزينة اليدوية</h3>
        <button type="button" className="btn-primary" onClick={onAddMoney}>
          <span aria-hidden="true">💵+</span>
          <span>إضافة مبلغ جديد للخزينة</span>
        </button>
      </div>
      <div className="overflow-x-auto" tabIndex={0} role="region" aria-label="جدول الإضافات اليدوية">
        {rows.length === 0 ? (
          <EmptyList text="لا توجد إيداعات يدوية مسجلة سابقاً" />
        ) : (
          <table className="qimo-table">
            <thead>
              <tr>
                <th>السبب / البيان</th>
                <th>المبلغ المودع</th>
                <th>طريقة الإيداع</th>
                <th>أضيفت بواسطة</th>
                <th>تاريخ الإيداع</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.id}>
                  <td>{row.reason}</td>
                  <td className="font-bold whitespace-nowrap text-emerald-700">{`${additionAmountText(row)} جم`}</td>
                  <td>{paymentListLabel(row.payment_method)}</td>
                  <td>{addedByText(row)}</td>
                  <td className="whitespace-nowrap">{formatDateNumeric(row.created_at)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </div>
  );
}

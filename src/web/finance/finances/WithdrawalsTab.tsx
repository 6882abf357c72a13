import type { FormEvent } from 'react';
import { BusyLabel, EmptyList, Field, formatDateNumeric, formatPiastres, FormError, NumericInput } from '../../core/ui';
import { paymentListLabel } from './labels';
import { MethodSelect } from './MethodSelect';
import type { OwnerWithdrawal } from './treasury';

export interface WithdrawalsTabProps {
  rows: OwnerWithdrawal[];
  reason: string;
  onReason: (reason: string) => void;
  /** Shared with the expense form. */
  amount: string;
  onAmount: (amount: string) => void;
  /** Shared with the expense form. */
  paymentMethod: string;
  onPaymentMethod: (method: string) => void;
  saving: boolean;
  refusal: string;
  onSubmit: (event: FormEvent) => void;
}

/** The owner's withdrawals tab: the form of a new withdrawal beside the list of recorded ones. */
export function WithdrawalsTab(props: WithdrawalsTabProps) {
  const { rows, saving } = props;
  return (
    <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
      <form className="flex flex-col gap-4" onSubmit={props.onSubmit}>
        <h3 className="text-base font-black text-slate-900">تسجيل سحوبات المالك الشخصية</h3>
        <Field label="المبلغ المسحوب (جم) *" htmlFor="withdrawal-amount">
          <NumericInput id="withdrawal-amount" required value={props.amount} onChange={props.onAmount} />
        </Field>
        <Field label="طريقة السحب النظيرة" htmlFor="withdrawal-method">
          <MethodSelect id="withdrawal-method" form="withdrawal" value={props.paymentMethod} onChange={props.onPaymentMethod} />
        </Field>
        <Field label="سبب أو بيان السحب الشخصي *" htmlFor="withdrawal-reason">
          <input
            id="withdrawal-reason"
            className="form-input"
            required
            placeholder="مثال: مسحوبات شخصية لصاحب العمل"
            value={props.reason}
            onChange={(e) => props.onReason(e.target.value)}
          />
        </Field>
        <button type="submit" className="btn-primary" disabled={saving}>
          <BusyLabel busy={saving} busyText="جاري الحفظ...">
            تسجيل السحب الشخصي
          </BusyLabel>
        </button>
        <FormError message={props.refusal} />
      </form>
      <div className="overflow-x-auto lg:col-span-2" tabIndex={0} role="region" aria-label="جدول السحوبات">
        {rows.length === 0 ? (
          <EmptyList text="لا توجد سحوبات شخصية مسجلة حتى الآن" />
        ) : (
          <table className="qimo-table">
            <thead>
              <tr>
                <th>سبب السحب</th>
                <th>المبلغ المسحوب</th>
                <th>طريقة السحب</th>
                <th>الحالة التوثيقية</th>
                <th>تاريخ السحب</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((row) => (
                <tr key={row.id}>
                  <td>{row.reason}</td>
                  <td className="font-bold whitespace-nowrap">{formatPiastres(row.amount_piastres)}</td>
                  <td>{paymentListLabel(row.payment_method)}</td>
                  <td>
                    <span className="badge badge-success">موثق بالخزينة</span>
                  </td>
                  <td className="whitespace-nowrap">{formatDateNumeric(row.withdrawn_at)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </div>
  );
}

import type { FormEvent, ReactNode } from 'react';
import { BusyLabel, Field, formatDateNumeric, formatPiastres, FormError, NumericInput, TableRegion } from '../../core/ui';
import { paymentListLabel, TREASURY_TEXT, WITHDRAWAL_COLUMNS, WITHDRAWAL_TEXT } from './labels';
import { MethodSelect } from './MethodSelect';
import type { OwnerWithdrawal } from './types';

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
  /** Which drawer cash goes through, when shifts are open. */
  drawerField?: ReactNode;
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
        <h3 className="text-base font-black text-slate-900">{WITHDRAWAL_TEXT.heading}</h3>
        <Field label={WITHDRAWAL_TEXT.amount} htmlFor="withdrawal-amount">
          <NumericInput id="withdrawal-amount" required value={props.amount} onChange={props.onAmount} />
        </Field>
        <Field label={WITHDRAWAL_TEXT.method} htmlFor="withdrawal-method">
          <MethodSelect id="withdrawal-method" form="withdrawal" value={props.paymentMethod} onChange={props.onPaymentMethod} />
        </Field>
        {props.drawerField}
        <Field label={WITHDRAWAL_TEXT.reason} htmlFor="withdrawal-reason">
          <input
            id="withdrawal-reason"
            className="form-input"
            required
            placeholder={WITHDRAWAL_TEXT.reasonPlaceholder}
            value={props.reason}
            onChange={(e) => props.onReason(e.target.value)}
          />
        </Field>
        <button type="submit" className="btn-primary" disabled={saving}>
          <BusyLabel busy={saving} busyText={TREASURY_TEXT.saving}>
            {WITHDRAWAL_TEXT.submit}
          </BusyLabel>
        </button>
        <FormError message={props.refusal} />
      </form>
      <TableRegion
        label={WITHDRAWAL_TEXT.table}
        columns={WITHDRAWAL_COLUMNS}
        empty={WITHDRAWAL_TEXT.empty}
        rowCount={rows.length}
        className="lg:col-span-2"
      >
        {rows.map((row) => (
          <tr key={row.id}>
            <td>{row.reason}</td>
            <td className="font-bold whitespace-nowrap">{formatPiastres(row.amount_piastres)}</td>
            <td>{paymentListLabel(row.payment_method)}</td>
            <td>
              <span className="badge badge-success">{WITHDRAWAL_TEXT.recorded}</span>
            </td>
            <td className="whitespace-nowrap">{formatDateNumeric(row.withdrawn_at)}</td>
          </tr>
        ))}
      </TableRegion>
    </div>
  );
}

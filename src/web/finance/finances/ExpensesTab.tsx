import type { FormEvent, ReactNode } from 'react';
import { BusyLabel, Field, formatDateNumeric, formatPiastres, FormError, NumericInput, TableRegion } from '../../core/ui';
import {
  CATEGORY_FORM_LABELS,
  categoryListLabel,
  EXPENSE_COLUMNS,
  EXPENSE_TEXT,
  EXPENSE_TYPE_OPTIONS,
  expenseTypeListLabel,
  paymentListLabel,
  TREASURY_TEXT,
} from './labels';
import { MethodSelect } from './MethodSelect';
import { CATEGORY_CODES, type Expense, type ExpenseFields } from './types';

export interface ExpensesTabProps {
  rows: Expense[];
  fields: ExpenseFields;
  onFields: (change: Partial<ExpenseFields>) => void;
  /** Shared with the withdrawal form. */
  amount: string;
  onAmount: (amount: string) => void;
  /** Shared with the withdrawal form. */
  paymentMethod: string;
  onPaymentMethod: (method: string) => void;
  /** Which drawer cash goes through, when shifts are open. */
  drawerField?: ReactNode;
  saving: boolean;
  refusal: string;
  onSubmit: (event: FormEvent) => void;
}

/** The operating expenses tab: the form of a new expense beside the list of recorded ones. */
export function ExpensesTab(props: ExpensesTabProps) {
  const { rows, fields, onFields, saving } = props;
  return (
    <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
      <form className="flex flex-col gap-4" onSubmit={props.onSubmit}>
        <h3 className="text-base font-black text-slate-900">{EXPENSE_TEXT.heading}</h3>
        <Field label={EXPENSE_TEXT.type} htmlFor="expense-type">
          <select
            id="expense-type"
            className="form-input"
            value={fields.expenseType}
            onChange={(e) => onFields({ expenseType: e.target.value })}
          >
            {EXPENSE_TYPE_OPTIONS.map(([code, label]) => (
              <option key={code} value={code}>
                {label}
              </option>
            ))}
          </select>
        </Field>
        <Field label={EXPENSE_TEXT.category} htmlFor="expense-category">
          <select
            id="expense-category"
            className="form-input"
            value={fields.category}
            onChange={(e) => onFields({ category: e.target.value })}
          >
            {CATEGORY_CODES.map((code) => (
              <option key={code} value={code}>
                {CATEGORY_FORM_LABELS[code]}
              </option>
            ))}
          </select>
        </Field>
        <Field label={EXPENSE_TEXT.amount} htmlFor="expense-amount">
          <NumericInput id="expense-amount" required value={props.amount} onChange={props.onAmount} />
        </Field>
        <Field label={EXPENSE_TEXT.method} htmlFor="expense-method">
          <MethodSelect id="expense-method" form="expense" value={props.paymentMethod} onChange={props.onPaymentMethod} />
        </Field>
        {props.drawerField}
        <Field label={EXPENSE_TEXT.description} htmlFor="expense-description">
          <input
            id="expense-description"
            className="form-input"
            required
            placeholder={EXPENSE_TEXT.descriptionPlaceholder}
            value={fields.description}
            onChange={(e) => onFields({ description: e.target.value })}
          />
        </Field>
        <button type="submit" className="btn-primary" disabled={saving}>
          <BusyLabel busy={saving} busyText={TREASURY_TEXT.saving}>
            {EXPENSE_TEXT.submit}
          </BusyLabel>
        </button>
        <FormError message={props.refusal} />
      </form>
      <TableRegion
        label={EXPENSE_TEXT.table}
        columns={EXPENSE_COLUMNS}
        empty={EXPENSE_TEXT.empty}
        rowCount={rows.length}
        className="lg:col-span-2"
      >
        {rows.map((row) => (
          <tr key={row.id}>
            <td>
              <span className={`badge ${row.expense_type === 'FIXED' ? 'badge-info' : 'badge-warning'}`}>
                {expenseTypeListLabel(row.expense_type)}
              </span>
            </td>
            <td>{categoryListLabel(row.category)}</td>
            <td>{row.description}</td>
            <td className="font-bold whitespace-nowrap">{formatPiastres(row.amount_piastres)}</td>
            <td>{paymentListLabel(row.payment_method)}</td>
            <td className="whitespace-nowrap">{formatDateNumeric(row.incurred_at)}</td>
          </tr>
        ))}
      </TableRegion>
    </div>
  );
}

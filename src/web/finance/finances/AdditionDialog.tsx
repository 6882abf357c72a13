import type { FormEvent } from 'react';
import { BusyLabel, Field, FormError, Modal, NumericInput } from '../../core/ui';
import { MethodSelect } from './MethodSelect';

export interface AdditionFields {
  amount: string;
  paymentMethod: string;
  reason: string;
}

export interface AdditionDialogProps {
  open: boolean;
  onClose: () => void;
  /** Kept by the screen: closing the dialog keeps what was typed. */
  fields: AdditionFields;
  onFields: (change: Partial<AdditionFields>) => void;
  saving: boolean;
  refusal: string;
  onSubmit: (event: FormEvent) => void;
}

/** The dialog that adds money to the treasury by hand; a reason is required. */
export function AdditionDialog({ open, onClose, fields, onFields, saving, refusal, onSubmit }: AdditionDialogProps) {
  return (
    <Modal open={open} title="إضافة فلوس للخزينة يدويًا" onClose={onClose} size="md">
      <form className="flex flex-col gap-4" onSubmit={onSubmit}>
        <Field label="المبلغ المودع (جم) *" htmlFor="addition-amount">
          <NumericInput
            id="addition-amount"
            required
            placeholder="مثال: 5000"
            value={fields.amount}
            onChange={(amount) => onFields({ amount })}
          />
        </Field>
        <Field label="طريقة الإيداع" htmlFor="addition-method">
          <MethodSelect
            id="addition-method"
            form="addition"
            value={fields.paymentMethod}
            onChange={(paymentMethod) => onFields({ paymentMethod })}
          />
        </Field>
        <Field label="سبب الإضافة (إجباري) *" htmlFor="addition-reason">
          <input
            id="addition-reason"
            className="form-input"
            required
            placeholder="مثال: رأس مال إضافي / فلوس شخصية للطوارئ"
            value={fields.reason}
            onChange={(e) => onFields({ reason: e.target.value })}
          />
        </Field>
        <FormError message={refusal} />
        <div className="flex gap-3">
          <button type="submit" className="btn-primary flex-1" disabled={saving || fields.reason.trim() === '' || fields.amount === ''}>
            <BusyLabel busy={saving} busyText="جاري الإيداع...">
              تأكيد وحفظ الإيداع
            </BusyLabel>
          </button>
          <button type="button" className="btn-secondary" onClick={onClose}>
            إلغاء
          </button>
        </div>
      </form>
    </Modal>
  );
}

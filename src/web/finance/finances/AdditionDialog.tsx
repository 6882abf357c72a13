import type { FormEvent, ReactNode } from 'react';
import { BusyLabel, CANCEL_LABEL, Field, FormError, Modal, NumericInput } from '../../core/ui';
import { ADDITION_TEXT } from './labels';
import { MethodSelect } from './MethodSelect';
import type { AdditionFields } from './types';

export interface AdditionDialogProps {
  open: boolean;
  onClose: () => void;
  /** Kept by the screen: closing the dialog keeps what was typed. */
  fields: AdditionFields;
  onFields: (change: Partial<AdditionFields>) => void;
  /** Which drawer cash goes into, when shifts are open. */
  drawerField?: ReactNode;
  saving: boolean;
  refusal: string;
  onSubmit: (event: FormEvent) => void;
}

/** The dialog that adds money to the treasury by hand; a reason is required. */
export function AdditionDialog({ open, onClose, fields, onFields, drawerField, saving, refusal, onSubmit }: AdditionDialogProps) {
  return (
    <Modal open={open} title={ADDITION_TEXT.dialogTitle} onClose={onClose} size="md">
      <form className="flex flex-col gap-4" onSubmit={onSubmit}>
        <Field label={ADDITION_TEXT.amountLabel} htmlFor="addition-amount">
          <NumericInput
            id="addition-amount"
            required
            placeholder={ADDITION_TEXT.amountPlaceholder}
            value={fields.amount}
            onChange={(amount) => onFields({ amount })}
          />
        </Field>
        <Field label={ADDITION_TEXT.method} htmlFor="addition-method">
          <MethodSelect
            id="addition-method"
            form="addition"
            value={fields.paymentMethod}
            onChange={(paymentMethod) => onFields({ paymentMethod })}
          />
        </Field>
        {drawerField}
        <Field label={ADDITION_TEXT.reason} htmlFor="addition-reason">
          <input
            id="addition-reason"
            className="form-input"
            required
            placeholder={ADDITION_TEXT.reasonPlaceholder}
            value={fields.reason}
            onChange={(e) => onFields({ reason: e.target.value })}
          />
        </Field>
        <FormError message={refusal} />
        <div className="flex gap-3">
          <button type="submit" className="btn-primary flex-1" disabled={saving || fields.reason.trim() === '' || fields.amount === ''}>
            <BusyLabel busy={saving} busyText={ADDITION_TEXT.saving}>
              {ADDITION_TEXT.submit}
            </BusyLabel>
          </button>
          <button type="button" className="btn-secondary" onClick={onClose}>
            {CANCEL_LABEL}
          </button>
        </div>
      </form>
    </Modal>
  );
}

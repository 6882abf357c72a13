import type { FormEvent, ReactNode } from 'react';
import { CANCEL_LABEL, ErrorLine, Modal, formatPiastres } from '../../core/ui';
import { refundSentence, totalOf } from './refund';
import type { CollectedAmount } from './types';
import { DELETE_WORD, ORDER_DIALOG_TEXT } from './labels';

interface CancelOrderDialogProps {
  open: boolean;
  orderNumber: string;
  reason: string;
  error: string;
  onReasonChange: (reason: string) => void;
  /** What becomes of the materials the order took: back to stock, or scrap. */
  returnMaterials: boolean;
  onReturnMaterialsChange: (returnMaterials: boolean) => void;
  /** What was paid on the order, by method: a refund gives it back; empty when nothing was paid. */
  refund: readonly CollectedAmount[];
  /** The shop keeps what was paid instead of paying it back. */
  keepPaid: boolean;
  onKeepPaidChange: (keepPaid: boolean) => void;
  /** False for a role that may not cancel an order with money on it: the dialog says so instead. */
  mayCancelPaid: boolean;
  /** Which drawer refunded cash comes out of, when shifts are open. */
  drawerField?: ReactNode;
  onSubmit: () => void;
  onClose: () => void;
}

const CHOICE = 'flex cursor-pointer items-center gap-3 rounded-lg border border-slate-200 px-3 py-2 text-sm font-bold';

/** Two or more labelled radio choices under a question. */
function ChoiceGroup<T>({
  legend,
  name,
  options,
  value,
  onChange,
}: {
  legend: string;
  name: string;
  options: ReadonlyArray<{ value: T; label: string }>;
  value: T;
  onChange: (value: T) => void;
}) {
  return (
    <fieldset>
      <legend className="form-label">{legend}</legend>
      <div className="space-y-2">
        {options.map((option) => (
          <label key={option.label} className={CHOICE}>
            <input type="radio" name={name} checked={value === option.value} onChange={() => onChange(option.value)} />
            {option.label}
          </label>
        ))}
      </div>
    </fieldset>
  );
}

/** The paid amount's fate: paid back (named with its amount and method) or kept by the shop. */
function PaidMoneyChoice({ refund, keepPaid, onKeepPaidChange }: Pick<CancelOrderDialogProps, 'refund' | 'keepPaid' | 'onKeepPaidChange'>) {
  const paid = formatPiastres(totalOf(refund));
  return (
    <>
      <ChoiceGroup
        legend={ORDER_DIALOG_TEXT.moneyQuestion(paid)}
        name="order-cancel-money"
        options={[
          { value: false, label: ORDER_DIALOG_TEXT.refund },
          { value: true, label: ORDER_DIALOG_TEXT.keepPaid },
        ]}
        value={keepPaid}
        onChange={onKeepPaidChange}
      />
      <p data-testid="cancel-money" className="rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-sm font-bold text-amber-900">
        {keepPaid ? ORDER_DIALOG_TEXT.keepSentence(paid) : refundSentence(refund)}
      </p>
    </>
  );
}

/** Cancelling keeps the order on record with the reason given; what was paid is paid back or kept. */
export function CancelOrderDialog(props: CancelOrderDialogProps) {
  const { open, orderNumber, reason, error, onReasonChange, onSubmit, onClose, refund } = props;
  const paid = refund.length > 0;
  const refused = paid && !props.mayCancelPaid;
  function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (!refused) onSubmit();
  }
  return (
    <Modal open={open} title={ORDER_DIALOG_TEXT.cancelTitle(orderNumber)} onClose={onClose} size="md">
      <form onSubmit={handleSubmit} className="space-y-4">
        <p className="text-sm leading-7 text-slate-600">
          {ORDER_DIALOG_TEXT.cancelIntro}
          <strong className="text-rose-600">{ORDER_DIALOG_TEXT.cancelledWord}</strong>
          {ORDER_DIALOG_TEXT.cancelOutro}
        </p>
        {refused ? (
          <div role="alert" className="rounded-lg border border-rose-200 bg-rose-50 px-3 py-2 text-sm leading-7 text-rose-900">
            <p className="font-bold">{ORDER_DIALOG_TEXT.paidForLeads}</p>
            <p>{ORDER_DIALOG_TEXT.paidForLeadsHint(formatPiastres(totalOf(refund)))}</p>
          </div>
        ) : (
          <>
            <label className="block">
              <span className="form-label">{ORDER_DIALOG_TEXT.reason}</span>
              <input
                type="text"
                className="form-input"
                required
                placeholder={ORDER_DIALOG_TEXT.reasonPlaceholder}
                value={reason}
                onChange={(event) => onReasonChange(event.target.value)}
              />
            </label>
            {paid && <PaidMoneyChoice refund={refund} keepPaid={props.keepPaid} onKeepPaidChange={props.onKeepPaidChange} />}
            {paid && !props.keepPaid && refund.some((part) => part.method === 'CASH') && props.drawerField}
            <ChoiceGroup
              legend={ORDER_DIALOG_TEXT.materialsQuestion}
              name="order-cancel-materials"
              options={[
                { value: true, label: ORDER_DIALOG_TEXT.returnToStock },
                { value: false, label: ORDER_DIALOG_TEXT.scrap },
              ]}
              value={props.returnMaterials}
              onChange={props.onReturnMaterialsChange}
            />
          </>
        )}
        <ErrorLine message={error} />
        <div className="flex justify-end gap-3 pt-2">
          <button type="button" className="btn-secondary" onClick={onClose}>
            {ORDER_DIALOG_TEXT.back}
          </button>
          {!refused && (
            <button type="submit" className="btn-primary bg-amber-500 hover:bg-amber-600">
              {ORDER_DIALOG_TEXT.confirmCancel}
            </button>
          )}
        </div>
      </form>
    </Modal>
  );
}

interface DeleteOrderDialogProps {
  open: boolean;
  orderNumber: string;
  word: string;
  error: string;
  onWordChange: (word: string) => void;
  onSubmit: () => void;
  onClose: () => void;
}

/** Deleting removes the order for good, after the user types the confirmation word. */
export function DeleteOrderDialog({ open, orderNumber, word, error, onWordChange, onSubmit, onClose }: DeleteOrderDialogProps) {
  function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    onSubmit();
  }
  return (
    <Modal open={open} title={ORDER_DIALOG_TEXT.deleteTitle(orderNumber)} onClose={onClose} size="md" accent="danger">
      <form onSubmit={handleSubmit} className="space-y-4">
        <ul className="space-y-1 rounded-xl border border-rose-100 bg-rose-50 px-4 py-3 text-sm leading-7 text-rose-900">
          {ORDER_DIALOG_TEXT.deleteEffects.map((effect) => (
            <li key={effect}>• {effect}</li>
          ))}
        </ul>
        <label className="block">
          <span className="form-label">
            {ORDER_DIALOG_TEXT.typeWordBefore}
            <strong className="text-rose-600">"{DELETE_WORD}"</strong>
            {ORDER_DIALOG_TEXT.typeWordAfter}
          </span>
          <input
            type="text"
            className="form-input text-center"
            required
            placeholder={ORDER_DIALOG_TEXT.wordPlaceholder}
            value={word}
            onChange={(event) => onWordChange(event.target.value)}
          />
        </label>
        <ErrorLine message={error} />
        <div className="flex justify-end gap-3 pt-2">
          <button type="button" className="btn-secondary" onClick={onClose}>
            {CANCEL_LABEL}
          </button>
          <button type="submit" className="btn-danger">
            {ORDER_DIALOG_TEXT.confirmDelete}
          </button>
        </div>
      </form>
    </Modal>
  );
}

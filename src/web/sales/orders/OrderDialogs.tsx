import type { FormEvent } from 'react';
import { CANCEL_LABEL, ErrorLine, Modal } from '../../core/ui';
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
  onSubmit: () => void;
  onClose: () => void;
}

/** Cancelling keeps the order on record with the reason given; its money is refunded. */
export function CancelOrderDialog(props: CancelOrderDialogProps) {
  const { open, orderNumber, reason, error, onReasonChange, onSubmit, onClose } = props;
  function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    onSubmit();
  }
  return (
    <Modal open={open} title={ORDER_DIALOG_TEXT.cancelTitle(orderNumber)} onClose={onClose} size="md">
      <form onSubmit={handleSubmit} className="space-y-4">
        <p className="text-sm leading-7 text-slate-600">
          {ORDER_DIALOG_TEXT.cancelIntro}
          <strong className="text-rose-600">{ORDER_DIALOG_TEXT.cancelledWord}</strong>
          {ORDER_DIALOG_TEXT.cancelOutro}
        </p>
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
        <fieldset>
          <legend className="form-label">{ORDER_DIALOG_TEXT.materialsQuestion}</legend>
          <div className="space-y-2">
            {([true, false] as const).map((back) => (
              <label
                key={String(back)}
                className="flex cursor-pointer items-center gap-3 rounded-lg border border-slate-200 px-3 py-2 text-sm font-bold"
              >
                <input
                  type="radio"
                  name="order-cancel-materials"
                  checked={props.returnMaterials === back}
                  onChange={() => props.onReturnMaterialsChange(back)}
                />
                {back ? ORDER_DIALOG_TEXT.returnToStock : ORDER_DIALOG_TEXT.scrap}
              </label>
            ))}
          </div>
        </fieldset>
        <ErrorLine message={error} />
        <div className="flex justify-end gap-3 pt-2">
          <button type="button" className="btn-secondary" onClick={onClose}>
            {ORDER_DIALOG_TEXT.back}
          </button>
          <button type="submit" className="btn-primary bg-amber-500 hover:bg-amber-600">
            {ORDER_DIALOG_TEXT.confirmCancel}
          </button>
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

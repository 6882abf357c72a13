import type { FormEvent } from 'react';
import { ErrorLine, Modal } from '../../core/ui';
import { TEXT } from './labels';

export interface CancelJobDialogProps {
  open: boolean;
  orderNumber: string;
  reason: string;
  onReasonChange: (reason: string) => void;
  returnMaterials: boolean;
  onReturnMaterialsChange: (returnMaterials: boolean) => void;
  error: string;
  cancelling: boolean;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  onClose: () => void;
}

/** Cancelling a job from the floor: the reason and what becomes of the materials it used. */
export function CancelJobDialog(props: CancelJobDialogProps) {
  const { open, orderNumber, reason, returnMaterials, error, cancelling, onClose } = props;
  return (
    <Modal open={open} title={TEXT.cancelTitle(orderNumber)} onClose={onClose} size="md" accent="warning">
      <form onSubmit={props.onSubmit} className="space-y-4">
        <div className="rounded-xl border border-amber-200 bg-amber-50 px-4 py-3 text-sm text-amber-900">
          <p className="font-bold">{TEXT.materialsWarningTitle}</p>
          <p className="mt-1">{TEXT.materialsWarning}</p>
        </div>

        <div>
          <label className="form-label" htmlFor="production-cancel-reason">
            {TEXT.reason}
          </label>
          <input
            id="production-cancel-reason"
            className="form-input"
            required
            value={reason}
            onChange={(e) => props.onReasonChange(e.target.value)}
            placeholder={TEXT.reasonPlaceholder}
          />
        </div>

        <fieldset>
          <legend className="form-label">{TEXT.materialsQuestion}</legend>
          <div className="space-y-2">
            <label className="flex cursor-pointer items-center gap-3 rounded-lg border border-emerald-200 bg-emerald-50 px-3 py-2.5 text-sm font-bold text-emerald-800">
              <input
                type="radio"
                name="production-cancel-materials"
                checked={returnMaterials}
                onChange={() => props.onReturnMaterialsChange(true)}
                className="accent-emerald-600"
              />
              {TEXT.returnToStock}
            </label>
            <label className="flex cursor-pointer items-center gap-3 rounded-lg border border-rose-200 bg-rose-50 px-3 py-2.5 text-sm font-bold text-rose-800">
              <input
                type="radio"
                name="production-cancel-materials"
                checked={!returnMaterials}
                onChange={() => props.onReturnMaterialsChange(false)}
                className="accent-rose-600"
              />
              {TEXT.scrap}
            </label>
          </div>
        </fieldset>

        <ErrorLine message={error} />

        <div className="flex gap-3 pt-2">
          <button type="submit" disabled={cancelling} className="btn-primary flex-1 !bg-amber-500 hover:!bg-amber-600 disabled:opacity-60">
            {cancelling ? TEXT.cancelling : TEXT.confirmCancel}
          </button>
          <button type="button" className="btn-secondary" onClick={onClose}>
            {TEXT.back}
          </button>
        </div>
      </form>
    </Modal>
  );
}

import { Modal } from './Modal';

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  /** The question, in full. */
  message: string;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
}

/** A question the user answers inside the product (never a browser dialog). */
export function ConfirmDialog({ open, title, message, confirmLabel, onConfirm, onCancel }: ConfirmDialogProps) {
  return (
    <Modal open={open} title={title} onClose={onCancel} size="md" accent="danger">
      <p className="text-sm font-semibold text-slate-700">{message}</p>
      <div className="mt-5 flex gap-3">
        <button type="button" className="btn-danger flex-1" onClick={onConfirm}>
          {confirmLabel}
        </button>
        <button type="button" className="btn-secondary" onClick={onCancel}>
          تراجع
        </button>
      </div>
    </Modal>
  );
}

import { BusyLabel } from './BusyLabel';

export const CANCEL_LABEL = 'إلغاء';

export interface DialogButtonsProps {
  /** True while the dialog's write is under way: both buttons wait. */
  busy: boolean;
  busyText: string;
  submitLabel: string;
  onCancel: () => void;
}

/** A dialog form's submit and cancel buttons. */
export function DialogButtons({ busy, busyText, submitLabel, onCancel }: DialogButtonsProps) {
  return (
    <div className="flex gap-3 pt-2">
      <button type="submit" className="btn-primary flex-1" disabled={busy}>
        <BusyLabel busy={busy} busyText={busyText}>
          {submitLabel}
        </BusyLabel>
      </button>
      <button type="button" className="btn-secondary" onClick={onCancel} disabled={busy}>
        {CANCEL_LABEL}
      </button>
    </div>
  );
}

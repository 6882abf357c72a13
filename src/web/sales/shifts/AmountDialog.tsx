import { useId, useRef, useState, type FormEvent } from 'react';
import { DialogButtons, Field, FormError, Modal, NumericInput } from '../../core/ui';
import { SubmissionKey, type DirectResult } from './shiftsApi';
import { SHIFT_TEXT } from './labels';
import type { CashShift } from './types';

const POUNDS = /^\d+(\.\d{1,2})?$/;

export interface AmountDialogProps {
  open: boolean;
  title: string;
  amountLabel: string;
  hint?: string;
  /** Shows the note field of a close. */
  withNote?: boolean;
  /** Said before the amount is typed (queued cash not yet sent). */
  warning?: string;
  submitLabel: string;
  refusedText: string;
  keyPrefix: string;
  send: (amount: string, note: string, idempotencyKey: string) => Promise<DirectResult<CashShift>>;
  onDone: (shift: CashShift) => void;
  onClose: () => void;
}

/** A counted amount of the drawer (and a note), sent once per submission under its key. */
export function AmountDialog(props: AmountDialogProps) {
  const { open, title, amountLabel, hint, withNote = false, warning, submitLabel, refusedText, keyPrefix, send, onDone, onClose } = props;
  const [amount, setAmount] = useState('');
  const [note, setNote] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const key = useRef(new SubmissionKey(keyPrefix));
  const amountId = useId();
  const noteId = useId();

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const typed = amount.trim();
    if (!POUNDS.test(typed)) {
      setError(SHIFT_TEXT.amountRequired);
      return;
    }
    setError('');
    setBusy(true);
    const idempotencyKey = key.current.for({ typed, note });
    try {
      const answer = await send(typed, note, idempotencyKey);
      if (answer.kind === 'ok') {
        key.current.done();
        setAmount('');
        setNote('');
        onDone(answer.data);
      } else if (answer.kind === 'refused') {
        setError(answer.message || refusedText);
      } else {
        setError(SHIFT_TEXT.connection);
      }
    } finally {
      setBusy(false);
    }
  }

  return (
    <Modal open={open} title={title} onClose={onClose} size="md">
      <form className="space-y-4" onSubmit={(event) => void submit(event)} noValidate>
        <FormError message={error} />
        {warning && (
          <p role="alert" className="rounded-lg border border-amber-300 bg-amber-50 p-3 text-sm font-bold text-amber-900">
            ⚠ {warning}
          </p>
        )}
        <Field label={amountLabel} htmlFor={amountId} hint={hint}>
          <NumericInput id={amountId} required value={amount} onChange={setAmount} placeholder="0.00" />
        </Field>
        {withNote && (
          <Field label={SHIFT_TEXT.note} htmlFor={noteId}>
            <textarea id={noteId} className="form-input" rows={2} value={note} onChange={(event) => setNote(event.target.value)} />
          </Field>
        )}
        <DialogButtons busy={busy} busyText={SHIFT_TEXT.saving} submitLabel={submitLabel} onCancel={onClose} />
      </form>
    </Modal>
  );
}

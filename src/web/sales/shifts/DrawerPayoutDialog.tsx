import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { DialogButtons, Field, FormError, Modal, NumericInput } from '../../core/ui';
import { CATEGORY_FORM_LABELS } from '../../finance/finances/labels';
import type { ExpenseCategory } from '../../finance/finances/types';
import { payOut, readPayoutRules, SubmissionKey, type PayoutRules } from './shiftsApi';
import { PAYOUT_TEXT, SHIFT_TEXT } from './labels';

export interface DrawerPayoutDialogProps {
  open: boolean;
  token: string;
  onDone: (amountEgp: string) => void;
  onClose: () => void;
}

function categoryLabel(code: string): string {
  return CATEGORY_FORM_LABELS[code as ExpenseCategory] ?? code;
}

/** "صرف من الدرج": a small cash expense paid out of the cashier's own drawer, within the owner's cap and categories. */
export function DrawerPayoutDialog({ open, token, onDone, onClose }: DrawerPayoutDialogProps) {
  const [rules, setRules] = useState<PayoutRules | null>(null);
  const [category, setCategory] = useState('');
  const [amount, setAmount] = useState('');
  const [description, setDescription] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const key = useRef(new SubmissionKey('PAYOUT'));
  const ids = { category: useId(), amount: useId(), description: useId() };

  useEffect(() => {
    if (!open) return;
    let current = true;
    void readPayoutRules(token).then((answer) => {
      if (!current) return;
      if (answer.kind !== 'ok') {
        setError(PAYOUT_TEXT.loadFailed);
        return;
      }
      setRules(answer.data);
      setCategory((chosen) => (answer.data.categories.includes(chosen) ? chosen : (answer.data.categories[0] ?? '')));
    });
    return () => {
      current = false;
    };
  }, [open, token]);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const values = { category, amount: amount.trim(), description: description.trim() };
    setError('');
    setBusy(true);
    try {
      const answer = await payOut(token, { ...values, idempotencyKey: key.current.for(values) });
      if (answer.kind === 'ok') {
        key.current.done();
        setAmount('');
        setDescription('');
        onDone(answer.data.amountEgp);
      } else if (answer.kind === 'refused') {
        setError(answer.message || PAYOUT_TEXT.refused);
      } else {
        setError(SHIFT_TEXT.connection);
      }
    } finally {
      setBusy(false);
    }
  }

  const allowed = rules !== null && rules.capPiastres > 0 && rules.categories.length > 0;
  return (
    <Modal open={open} title={PAYOUT_TEXT.title} onClose={onClose} size="md">
      <form className="space-y-4" onSubmit={(event) => void submit(event)}>
        <FormError message={error} />
        {rules && !allowed && <p className="text-sm font-bold text-amber-800">{PAYOUT_TEXT.noRules}</p>}
        {allowed && (
          <>
            <Field label={PAYOUT_TEXT.category} htmlFor={ids.category}>
              <select id={ids.category} className="form-input" required value={category} onChange={(e) => setCategory(e.target.value)}>
                {rules.categories.map((code) => (
                  <option key={code} value={code}>
                    {categoryLabel(code)}
                  </option>
                ))}
              </select>
            </Field>
            <Field label={PAYOUT_TEXT.amount} htmlFor={ids.amount} hint={PAYOUT_TEXT.cap(rules.capEgp)}>
              <NumericInput id={ids.amount} required value={amount} onChange={setAmount} placeholder="0.00" />
            </Field>
            <Field label={PAYOUT_TEXT.description} htmlFor={ids.description}>
              <input
                id={ids.description}
                className="form-input"
                required
                placeholder={PAYOUT_TEXT.descriptionPlaceholder}
                value={description}
                onChange={(e) => setDescription(e.target.value)}
              />
            </Field>
          </>
        )}
        <DialogButtons busy={busy} busyText={SHIFT_TEXT.saving} submitLabel={PAYOUT_TEXT.submit} onCancel={onClose} />
      </form>
    </Modal>
  );
}

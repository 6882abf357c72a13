import { useState, type FormEvent } from 'react';
import { FormError, Modal, toWesternDigits } from '../../core/ui';
import { createCustomer } from './customersApi';
import { FIELDS, TEXT } from './labels';
import { EMPTY_CUSTOMER_FORM, type CustomerForm } from './types';

export interface CustomerDialogProps {
  token: string;
  open: boolean;
  onClose: () => void;
  /** A customer was added: the register reads its list again. */
  onSaved: () => void;
}

/** The add dialog. Closing keeps the typed values and the last error for the next opening. */
export function CustomerDialog({ token, open, onClose, onSaved }: CustomerDialogProps) {
  const [form, setForm] = useState<CustomerForm>(EMPTY_CUSTOMER_FORM);
  const [saving, setSaving] = useState(false);
  const [formError, setFormError] = useState('');

  async function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    setFormError('');
    if (!form.name || !form.phone) {
      setFormError(TEXT.required);
      return;
    }
    setSaving(true);
    try {
      const answer = await createCustomer(token, form);
      if (answer.kind === 'ok') {
        setForm(EMPTY_CUSTOMER_FORM);
        onSaved();
      } else if (answer.kind === 'refused') {
        setFormError(answer.message || TEXT.refused);
      } else {
        setFormError(TEXT.unreachable);
      }
    } finally {
      setSaving(false);
    }
  }

  return (
    <Modal open={open} title={TEXT.add} onClose={onClose} size="md">
      <form onSubmit={handleSubmit} className="space-y-4">
        <CustomerField {...FIELDS.name} required value={form.name} onChange={(name) => setForm((current) => ({ ...current, name }))} />
        <CustomerField
          {...FIELDS.phone}
          required
          value={form.phone}
          onChange={(phone) => setForm((current) => ({ ...current, phone: toWesternDigits(phone) }))}
        />
        <CustomerField {...FIELDS.address} value={form.address} onChange={(address) => setForm((current) => ({ ...current, address }))} />
        <FormError message={formError} />
        <div className="flex justify-end gap-3 pt-2">
          <button type="button" className="btn-secondary" onClick={onClose}>
            {TEXT.cancel}
          </button>
          <button type="submit" className="btn-primary" disabled={saving}>
            {saving ? TEXT.saving : TEXT.save}
          </button>
        </div>
      </form>
    </Modal>
  );
}

interface CustomerFieldProps {
  label: string;
  placeholder: string;
  value: string;
  required?: boolean;
  onChange: (value: string) => void;
}

function CustomerField({ label, placeholder, value, required = false, onChange }: CustomerFieldProps) {
  return (
    <label className="block">
      <span className="form-label">{label}</span>
      <input
        type="text"
        className="form-input"
        placeholder={placeholder}
        required={required}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </label>
  );
}

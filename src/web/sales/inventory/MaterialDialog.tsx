import type { FormEvent } from 'react';
import { DialogButtons, ErrorLine, Field, Modal, NumericInput } from '../../core/ui';
import { MATERIAL_DIALOG, MATERIAL_UNIT_CHOICES, TEXT } from './labels';
import type { MaterialDraft } from './types';

export interface MaterialDialogProps {
  open: boolean;
  draft: MaterialDraft;
  onChange: (field: keyof MaterialDraft, value: string) => void;
  /** The refusal of the last submission, shown above the buttons. */
  error: string;
  saving: boolean;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  onClose: () => void;
}

/** Adds a raw material to the catalogue with its first stock, price and alert threshold. */
export function MaterialDialog({ open, draft, onChange, error, saving, onSubmit, onClose }: MaterialDialogProps) {
  return (
    <Modal open={open} title={MATERIAL_DIALOG.title} onClose={onClose}>
      <form onSubmit={onSubmit} className="space-y-4">
        <Field label={MATERIAL_DIALOG.name} htmlFor="material-name">
          <input
            id="material-name"
            className="form-input"
            required
            value={draft.name}
            onChange={(e) => onChange('name', e.target.value)}
            placeholder={MATERIAL_DIALOG.namePlaceholder}
          />
        </Field>
        <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
          <Field label={MATERIAL_DIALOG.unit} htmlFor="material-unit">
            <select id="material-unit" className="form-input" value={draft.unit} onChange={(e) => onChange('unit', e.target.value)}>
              {MATERIAL_UNIT_CHOICES.map((unit) => (
                <option key={unit.code} value={unit.code}>
                  {unit.text}
                </option>
              ))}
            </select>
          </Field>
          <Field label={MATERIAL_DIALOG.price} htmlFor="material-price">
            <NumericInput
              id="material-price"
              required
              value={draft.price}
              onChange={(text) => onChange('price', text)}
              placeholder="250.00"
            />
          </Field>
          <Field label={MATERIAL_DIALOG.quantity} htmlFor="material-quantity" hint={MATERIAL_DIALOG.quantityHint}>
            <NumericInput
              id="material-quantity"
              value={draft.initialQuantity}
              onChange={(text) => onChange('initialQuantity', text)}
              placeholder="0"
            />
          </Field>
          <Field label={MATERIAL_DIALOG.threshold} htmlFor="material-threshold">
            <NumericInput
              id="material-threshold"
              value={draft.threshold}
              onChange={(text) => onChange('threshold', text)}
              placeholder="0"
            />
          </Field>
        </div>
        <Field label={MATERIAL_DIALOG.supplier} htmlFor="material-supplier">
          <input
            id="material-supplier"
            className="form-input"
            value={draft.supplier}
            onChange={(e) => onChange('supplier', e.target.value)}
            placeholder={MATERIAL_DIALOG.supplierPlaceholder}
          />
        </Field>
        <ErrorLine message={error} />
        <DialogButtons busy={saving} busyText={TEXT.saving} submitLabel={MATERIAL_DIALOG.submit} onCancel={onClose} />
      </form>
    </Modal>
  );
}

import type { FormEvent } from 'react';
import { DialogButtons, ErrorLine, Field, Modal, NumericInput, toWesternDigits } from '../../core/ui';
import type { Workflow } from '../production/types';
import { PRODUCT_DIALOG, SALE_UNIT_CHOICES, TEXT } from './labels';
import { RecipeEditor } from './RecipeEditor';
import type { Material, ProductDraft } from './types';

export interface ProductDialogProps {
  open: boolean;
  draft: ProductDraft;
  /** The workflows a product can be tied to. */
  workflows: Workflow[];
  /** The materials a recipe can name. */
  materials: Material[];
  onChange: (change: Partial<ProductDraft>) => void;
  /** The refusal of the last product call, shown above the buttons. */
  error: string;
  saving: boolean;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  onClose: () => void;
}

/** Adds a product or service, or edits the one in `draft.editing`. */
export function ProductDialog({ open, draft, workflows, materials, onChange, error, saving, onSubmit, onClose }: ProductDialogProps) {
  const editing = draft.editing !== null;
  return (
    <Modal open={open} title={editing ? PRODUCT_DIALOG.editTitle : PRODUCT_DIALOG.newTitle} onClose={onClose}>
      <form onSubmit={onSubmit} className="space-y-4">
        <Field label={PRODUCT_DIALOG.name} htmlFor="product-name">
          <input
            id="product-name"
            className="form-input"
            required
            value={draft.name}
            onChange={(e) => onChange({ name: e.target.value })}
            placeholder={PRODUCT_DIALOG.namePlaceholder}
          />
        </Field>
        <Field label={PRODUCT_DIALOG.workflow} htmlFor="product-workflow" hint={PRODUCT_DIALOG.workflowHint}>
          <select
            id="product-workflow"
            className="form-input"
            value={draft.workflowId}
            onChange={(e) => onChange({ workflowId: e.target.value })}
          >
            <option value="">{PRODUCT_DIALOG.noWorkflow}</option>
            {workflows.map((workflow) => (
              <option key={workflow.id} value={workflow.id}>
                {`⚙ ${workflow.name} (${workflow.product_type})`}
              </option>
            ))}
          </select>
        </Field>
        <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
          <Field label={PRODUCT_DIALOG.code} htmlFor="product-code" hint={PRODUCT_DIALOG.codeHint}>
            <input
              id="product-code"
              className="form-input"
              dir="ltr"
              maxLength={40}
              value={draft.code}
              onChange={(e) => onChange({ code: toWesternDigits(e.target.value) })}
              placeholder={PRODUCT_DIALOG.codePlaceholder}
            />
          </Field>
          <Field label={PRODUCT_DIALOG.price} htmlFor="product-price" hint={PRODUCT_DIALOG.priceHint}>
            <NumericInput
              id="product-price"
              value={draft.price}
              onChange={(price) => onChange({ price })}
              placeholder={PRODUCT_DIALOG.pricePlaceholder}
            />
          </Field>
        </div>
        <Field label={PRODUCT_DIALOG.unit} htmlFor="product-unit">
          <select
            id="product-unit"
            className="form-input"
            value={draft.defaultUnit}
            onChange={(e) => onChange({ defaultUnit: e.target.value })}
          >
            {SALE_UNIT_CHOICES.map((unit) => (
              <option key={unit.value} value={unit.value}>
                {unit.text}
              </option>
            ))}
          </select>
        </Field>
        <RecipeEditor lines={draft.materials} materials={materials} onChange={(lines) => onChange({ materials: lines })} />
        <ErrorLine message={error} />
        <DialogButtons
          busy={saving}
          busyText={TEXT.saving}
          submitLabel={editing ? PRODUCT_DIALOG.editSubmit : PRODUCT_DIALOG.addSubmit}
          onCancel={onClose}
        />
      </form>
    </Modal>
  );
}

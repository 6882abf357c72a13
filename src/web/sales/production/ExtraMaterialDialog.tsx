import { useEffect, useRef, useState, type FormEvent } from 'react';
import { DialogButtons, ErrorLine, Field, Modal, NumericInput, materialUnitLabel } from '../../core/ui';
import { quantityThousandths } from '../inventory/recipe';
import {
  SubmissionKey,
  failureMessage,
  loadFloorMaterials,
  recordExtraMaterial,
  type ExtraMaterialReason,
  type FloorMaterial,
} from './jobCostingApi';

export const EXTRA_TEXT = {
  button: 'صرف خامة إضافية',
  // The order number is isolated left to right so the layout never reorders its parts.
  title: (orderNumber: string) => `صرف خامة إضافية — الطلب \u2066${orderNumber}\u2069`,
  material: 'الخامة *',
  quantity: 'الكمية المصروفة *',
  reason: 'السبب *',
  waste: 'هالك',
  extra: 'إضافي',
  notes: 'ملاحظات',
  submit: 'تسجيل الصرف',
  saving: 'جاري التسجيل...',
  loading: 'جاري تحميل الخامات...',
  noMaterials: 'لا توجد خامات مسجلة في المخزون.',
  badQuantity: 'أدخل كمية أكبر من صفر (حتى 3 أرقام عشرية)',
  failed: 'تعذر تسجيل صرف الخامة',
  unreachable: 'تعذر الاتصال بالخادم — لم يُسجل الصرف، حاول مرة أخرى',
  loadFailed: 'تعذر تحميل قائمة الخامات',
} as const;

export interface ExtraMaterialDialogProps {
  open: boolean;
  token: string;
  jobId: string;
  orderNumber: string;
  onClose: () => void;
  /** Called after the service recorded the use. */
  onRecorded: () => void;
}

/** "صرف خامة إضافية": material taken for a job beyond its recipe, as waste or extra use. */
export function ExtraMaterialDialog({ open, token, jobId, orderNumber, onClose, onRecorded }: ExtraMaterialDialogProps) {
  const [materials, setMaterials] = useState<FloorMaterial[] | null>(null);
  const [materialId, setMaterialId] = useState('');
  const [quantity, setQuantity] = useState('');
  const [reason, setReason] = useState<ExtraMaterialReason>('WASTE');
  const [notes, setNotes] = useState('');
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  const key = useRef(new SubmissionKey('XTR'));

  useEffect(() => {
    if (!open) return;
    setQuantity('');
    setNotes('');
    setReason('WASTE');
    setError('');
    let live = true;
    void loadFloorMaterials(token).then((result) => {
      if (!live) return;
      if (result.kind === 'ok') {
        const items = Array.isArray(result.data?.items) ? result.data.items : [];
        setMaterials(items);
        setMaterialId((current) => (items.some((m) => m.id === current) ? current : (items[0]?.id ?? '')));
      } else {
        setMaterials([]);
        setError(failureMessage(result, { fallback: EXTRA_TEXT.loadFailed, unreachable: EXTRA_TEXT.loadFailed }));
      }
    });
    return () => {
      live = false;
    };
  }, [open, token]);

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (saving) return;
    if (quantityThousandths(quantity) === null) {
      setError(EXTRA_TEXT.badQuantity);
      return;
    }
    const values = { materialId, quantity: quantity.trim(), reason, notes: notes.trim() };
    setSaving(true);
    setError('');
    try {
      const result = await recordExtraMaterial(token, jobId, { ...values, idempotencyKey: key.current.for({ jobId, ...values }) });
      if (result.kind === 'ok') {
        key.current.done();
        onRecorded();
        onClose();
      } else {
        setError(failureMessage(result, { fallback: EXTRA_TEXT.failed, unreachable: EXTRA_TEXT.unreachable }));
      }
    } finally {
      setSaving(false);
    }
  }

  return (
    <Modal open={open} title={EXTRA_TEXT.title(orderNumber)} onClose={onClose} size="md">
      <form onSubmit={(event) => void submit(event)} className="space-y-4">
        {materials === null ? (
          <p className="text-sm text-slate-500">{EXTRA_TEXT.loading}</p>
        ) : materials.length === 0 ? (
          <p className="text-sm text-amber-700">{EXTRA_TEXT.noMaterials}</p>
        ) : (
          <Field label={EXTRA_TEXT.material} htmlFor="extra-material">
            <select id="extra-material" className="form-input" value={materialId} onChange={(e) => setMaterialId(e.target.value)}>
              {materials.map((material) => (
                <option key={material.id} value={material.id}>
                  {`${material.name} (${materialUnitLabel(material.unit_of_measure)})`}
                </option>
              ))}
            </select>
          </Field>
        )}
        <Field label={EXTRA_TEXT.quantity} htmlFor="extra-quantity">
          <NumericInput id="extra-quantity" required value={quantity} onChange={setQuantity} placeholder="1.5" />
        </Field>
        <fieldset>
          <legend className="form-label">{EXTRA_TEXT.reason}</legend>
          <div className="flex gap-3">
            {(['WASTE', 'EXTRA'] as const).map((code) => (
              <label
                key={code}
                className="flex cursor-pointer items-center gap-2 rounded-lg border border-slate-200 px-3 py-2 text-sm font-bold"
              >
                <input type="radio" name="extra-reason" checked={reason === code} onChange={() => setReason(code)} />
                {code === 'WASTE' ? EXTRA_TEXT.waste : EXTRA_TEXT.extra}
              </label>
            ))}
          </div>
        </fieldset>
        <Field label={EXTRA_TEXT.notes} htmlFor="extra-notes">
          <input id="extra-notes" className="form-input" maxLength={500} value={notes} onChange={(e) => setNotes(e.target.value)} />
        </Field>
        <ErrorLine message={error} />
        <DialogButtons busy={saving} busyText={EXTRA_TEXT.saving} submitLabel={EXTRA_TEXT.submit} onCancel={onClose} />
      </form>
    </Modal>
  );
}

/** The card's "صرف خامة إضافية" button, placed in the card's action area. */
export function ExtraMaterialButton({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="cursor-pointer rounded-lg border border-amber-200 bg-amber-50 px-2 py-0.5 text-xs font-bold text-amber-800 hover:bg-amber-100"
    >
      {EXTRA_TEXT.button}
    </button>
  );
}

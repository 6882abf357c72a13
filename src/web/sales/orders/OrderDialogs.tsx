import type { FormEvent } from 'react';
import { ErrorLine, Modal } from '../../core/ui';
import { DELETE_WORD } from './labels';

interface CancelOrderDialogProps {
  open: boolean;
  orderNumber: string;
  reason: string;
  error: string;
  onReasonChange: (reason: string) => void;
  onSubmit: () => void;
  onClose: () => void;
}

/** Cancelling keeps the order on record with the reason given. */
export function CancelOrderDialog({ open, orderNumber, reason, error, onReasonChange, onSubmit, onClose }: CancelOrderDialogProps) {
  function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    onSubmit();
  }
  return (
    <Modal open={open} title={`إلغاء الطلب (${orderNumber})`} onClose={onClose} size="md">
      <form onSubmit={handleSubmit} className="space-y-4">
        <p className="text-sm leading-7 text-slate-600">
          سيتم تغيير حالة الطلب إلى <strong className="text-rose-600">"ملغي"</strong> واستبعاده من إجمالي الأرباح والإيرادات، مع الاحتفاظ به
          في سجل الحركة للمراجعة.
        </p>
        <label className="block">
          <span className="form-label">سبب الإلغاء (إجباري) *</span>
          <input
            type="text"
            className="form-input"
            required
            placeholder="مثال: بناءً على طلب العميل / خطأ في المقاسات"
            value={reason}
            onChange={(event) => onReasonChange(event.target.value)}
          />
        </label>
        <ErrorLine message={error} />
        <div className="flex justify-end gap-3 pt-2">
          <button type="button" className="btn-secondary" onClick={onClose}>
            تراجع
          </button>
          <button type="submit" className="btn-primary bg-amber-500 hover:bg-amber-600">
            تأكيد الإلغاء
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
    <Modal open={open} title={`⚠️ حذف الطلب نهائيًا (${orderNumber})`} onClose={onClose} size="md" accent="danger">
      <form onSubmit={handleSubmit} className="space-y-4">
        <ul className="space-y-1 rounded-xl border border-rose-100 bg-rose-50 px-4 py-3 text-sm leading-7 text-rose-900">
          <li>• سيتم إزالة الطلب وبنوده نهائيًا من قاعدة البيانات.</li>
          <li>• سيتم إرجاع كافة الخامات المخصومة للمخزون تلقائيًا.</li>
          <li>• سيتم توثيق عملية الحذف كحدث تدقيقي في سجل الرقابة المالي (Audit Logs).</li>
        </ul>
        <label className="block">
          <span className="form-label">
            لتأكيد الحذف صراحة، اكتب كلمة <strong className="text-rose-600">"{DELETE_WORD}"</strong> بالأسفل:
          </span>
          <input
            type="text"
            className="form-input text-center"
            required
            placeholder="اكتب كلمة: حذف"
            value={word}
            onChange={(event) => onWordChange(event.target.value)}
          />
        </label>
        <ErrorLine message={error} />
        <div className="flex justify-end gap-3 pt-2">
          <button type="button" className="btn-secondary" onClick={onClose}>
            إلغاء
          </button>
          <button type="submit" className="btn-danger">
            حذف نهائي الآن
          </button>
        </div>
      </form>
    </Modal>
  );
}

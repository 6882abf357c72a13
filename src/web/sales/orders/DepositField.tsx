import { NumericInput } from '../../core/ui';
import { DEPOSIT_LABEL } from './labels';

interface DepositFieldProps {
  id: string;
  value: string;
  onChange: (value: string) => void;
}

/** The deposit taken now; left empty, the payment method decides what is paid. */
export function DepositField({ id, value, onChange }: DepositFieldProps) {
  return (
    <div>
      <label className="form-label" htmlFor={id}>
        {DEPOSIT_LABEL}
      </label>
      <NumericInput id={id} placeholder="اتركه فارغاً إن لم يُدفع مقدم" value={value} onChange={onChange} />
      <p className="mt-1 text-xs text-slate-500">إن تُرك فارغاً يُسجَّل الطلب مدفوعاً بالكامل، أو غير مدفوع مع الدفع الآجل.</p>
    </div>
  );
}

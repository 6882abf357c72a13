import { NumericInput } from '../../core/ui';
import { DEPOSIT_LABEL, DEPOSIT_TEXT } from './labels';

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
      <NumericInput id={id} placeholder={DEPOSIT_TEXT.placeholder} value={value} onChange={onChange} />
      <p className="mt-1 text-xs text-slate-500">{DEPOSIT_TEXT.hint}</p>
    </div>
  );
}

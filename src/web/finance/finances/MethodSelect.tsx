import { PAYMENT_FORM_LABELS } from './labels';
import { PAYMENT_METHODS, type TreasuryPaymentMethod } from './types';

/** The payment method choice of one of the treasury's forms, worded as that form words it. */
export function MethodSelect({
  id,
  form,
  value,
  onChange,
}: {
  id: string;
  form: keyof typeof PAYMENT_FORM_LABELS;
  value: string;
  onChange: (method: TreasuryPaymentMethod) => void;
}) {
  return (
    <select id={id} className="form-input" value={value} onChange={(e) => onChange(e.target.value as TreasuryPaymentMethod)}>
      {PAYMENT_METHODS.map((code) => (
        <option key={code} value={code}>
          {PAYMENT_FORM_LABELS[form][code]}
        </option>
      ))}
    </select>
  );
}

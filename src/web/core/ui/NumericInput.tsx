import type { InputHTMLAttributes } from 'react';
import { toWesternDigits } from './digits';

export interface NumericInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'type' | 'value' | 'onChange' | 'inputMode'> {
  value: string;
  /** The text as typed, with Arabic-Indic digits and "٫" already turned Western. */
  onChange: (text: string) => void;
}

/**
 * A number field that keeps every keystroke: a text input with the decimal
 * keypad hint, because the browser's number input silently drops digits it
 * does not know (٠-٩ among them).
 */
export function NumericInput({ value, onChange, className = 'form-input', ...rest }: NumericInputProps) {
  return (
    <input
      {...rest}
      type="text"
      inputMode="decimal"
      dir="ltr"
      autoComplete="off"
      className={className}
      value={value}
      onChange={(event) => onChange(toWesternDigits(event.target.value))}
    />
  );
}

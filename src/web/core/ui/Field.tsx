import type { ReactNode } from 'react';

export interface FieldProps {
  label: string;
  /** The id of the control inside, which the label names. */
  htmlFor: string;
  /** A short help line under the control. */
  hint?: string;
  children: ReactNode;
}

/** A form control under its label, with an optional help line. */
export function Field({ label, htmlFor, hint, children }: FieldProps) {
  return (
    <div>
      <label className="form-label" htmlFor={htmlFor}>
        {label}
      </label>
      {children}
      {hint && <p className="mt-1 text-xs text-slate-600">{hint}</p>}
    </div>
  );
}

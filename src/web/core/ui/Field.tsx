import type { ReactNode } from 'react';

export interface FieldProps {
  label: string;
  /** The id of the control inside, which the label names. */
  htmlFor: string;
  children: ReactNode;
}

/** A form control under its label. */
export function Field({ label, htmlFor, children }: FieldProps) {
  return (
    <div>
      <label className="form-label" htmlFor={htmlFor}>
        {label}
      </label>
      {children}
    </div>
  );
}

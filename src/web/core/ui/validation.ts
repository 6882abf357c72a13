// The browser's own form checks speak the browser's language ("Please fill out
// this field."). Every form of the client goes through this one listener, which
// puts an Arabic text on the field before its bubble is shown and clears it
// as soon as the user changes the field.

type Field = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

export const VALIDATION_TEXT = {
  valueMissing: 'يرجى ملء هذا الحقل',
  selectMissing: 'يرجى اختيار قيمة من القائمة',
  typeMismatch: 'القيمة المدخلة غير صالحة',
  tooShort: 'النص أقصر من المطلوب',
  outOfRange: 'القيمة خارج الحدود المسموح بها',
  other: 'يرجى مراجعة قيمة هذا الحقل',
} as const;

function isField(target: EventTarget | null): target is Field {
  return target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement;
}

/** The Arabic text for what the browser found wrong with a field. */
export function arabicValidity(field: Field): string {
  const { validity } = field;
  if (validity.valueMissing) return field instanceof HTMLSelectElement ? VALIDATION_TEXT.selectMissing : VALIDATION_TEXT.valueMissing;
  if (validity.typeMismatch || validity.patternMismatch || validity.badInput) return VALIDATION_TEXT.typeMismatch;
  if (validity.tooShort) return VALIDATION_TEXT.tooShort;
  if (validity.rangeOverflow || validity.rangeUnderflow || validity.stepMismatch) return VALIDATION_TEXT.outOfRange;
  return VALIDATION_TEXT.other;
}

function onInvalid(event: Event) {
  const field = event.target;
  if (!isField(field) || field.validity.customError) return;
  field.setCustomValidity(arabicValidity(field));
}

function onEdit(event: Event) {
  const field = event.target;
  if (isField(field) && field.validity.customError) field.setCustomValidity('');
}

/** Installs the Arabic messages on a document once; returns the way to take them off. */
export function installArabicValidation(root: Document = document): () => void {
  root.addEventListener('invalid', onInvalid, true);
  root.addEventListener('input', onEdit, true);
  root.addEventListener('change', onEdit, true);
  return () => {
    root.removeEventListener('invalid', onInvalid, true);
    root.removeEventListener('input', onEdit, true);
    root.removeEventListener('change', onEdit, true);
  };
}

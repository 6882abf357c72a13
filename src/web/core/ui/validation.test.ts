import { afterEach, describe, expect, it } from 'vitest';
import { installArabicValidation, VALIDATION_TEXT } from './validation';

let uninstall: () => void = () => {};
afterEach(() => {
  uninstall();
  document.body.innerHTML = '';
});

describe('Arabic validation messages', () => {
  it.each<[string, string, string]>([
    ['<input required>', '', VALIDATION_TEXT.valueMissing],
    ['<select required><option value="">-</option></select>', '', VALIDATION_TEXT.selectMissing],
    ['<input type="email">', 'not-an-address', VALIDATION_TEXT.typeMismatch],
  ])('%s holding "%s" says %s, and the next edit clears it', (html, value, message) => {
    uninstall = installArabicValidation(document);
    document.body.innerHTML = `<form>${html}</form>`;
    const field = document.querySelector<HTMLInputElement | HTMLSelectElement>('input, select')!;
    if (value) field.value = value;
    expect(field.checkValidity()).toBe(false);
    expect(field.validationMessage).toBe(message);
    field.dispatchEvent(new Event('input', { bubbles: true }));
    expect(field.validity.customError).toBe(false);
  });
});

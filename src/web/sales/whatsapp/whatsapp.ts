// "Your order is ready" on WhatsApp: the customer's Egyptian mobile in the
// international form wa.me reads, and the shop's message with the order's
// figures filled in.
import { toWesternDigits } from '../../core/ui/digits';

export const DEFAULT_WHATSAPP_TEMPLATE = 'مرحباً {name}، طلبك رقم {orderNumber} جاهز للاستلام. المتبقي: {remaining} جم.';

/**
 * An Egyptian mobile (010, 011, 012 or 015 and eight digits) as
 * 201XXXXXXXXX, from the forms people type: 01XXXXXXXXX, +20…, 0020…, 20…,
 * with blanks, dashes or Arabic digits. Anything else (a landline, a short
 * or foreign number) is null.
 */
export function egyptianMobile(phone: string | null | undefined): string | null {
  if (!phone) return null;
  let digits = toWesternDigits(phone).replace(/[\s\-().\u200e\u200f]/g, '');
  if (digits.startsWith('+')) digits = digits.slice(1);
  else if (digits.startsWith('00')) digits = digits.slice(2);
  if (!/^\d+$/.test(digits)) return null;
  if (digits.startsWith('20')) digits = digits.slice(2);
  if (digits.startsWith('0')) digits = digits.slice(1);
  return /^1[0125]\d{8}$/.test(digits) ? `20${digits}` : null;
}

export interface ReadyMessageFields {
  name: string;
  orderNumber: string;
  /** Pounds with two decimals, as "150.00". */
  remaining: string;
}

/** The template with {name}, {orderNumber} and {remaining} filled in (every occurrence). */
export function readyMessage(template: string, fields: ReadyMessageFields): string {
  return template.replace(/\{(name|orderNumber|remaining)\}/g, (_, key: keyof ReadyMessageFields) => fields[key]);
}

/** https://wa.me/<number>?text=<message>, or null when the phone is not a mobile. */
export function whatsappAddress(phone: string | null | undefined, message: string): string | null {
  const number = egyptianMobile(phone);
  return number ? `https://wa.me/${number}?text=${encodeURIComponent(message)}` : null;
}

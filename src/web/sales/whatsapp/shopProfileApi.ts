// The message template of the shop profile. A service without the profile,
// or a profile without a template, gives the default wording.
import { directRequest } from '../../core/api';
import { DEFAULT_WHATSAPP_TEMPLATE } from './whatsapp';

export const SHOP_PROFILE_PATH = '/api/v1/settings/shop';

let held: { token: string; template: Promise<string> } | null = null;

async function fetchTemplate(token: string): Promise<string> {
  const answer = await directRequest<{ whatsappTemplate?: unknown } | null>(SHOP_PROFILE_PATH, { token });
  if (answer.kind !== 'ok') return DEFAULT_WHATSAPP_TEMPLATE;
  const template = answer.data?.whatsappTemplate;
  return typeof template === 'string' && template.trim() ? template : DEFAULT_WHATSAPP_TEMPLATE;
}

/** The template, read once per sign-in. */
export function shopWhatsappTemplate(token: string): Promise<string> {
  if (held?.token !== token) held = { token, template: fetchTemplate(token) };
  return held.template;
}

/** Forgets the template read, so that an edited profile is read again. */
export function forgetShopTemplate(): void {
  held = null;
}

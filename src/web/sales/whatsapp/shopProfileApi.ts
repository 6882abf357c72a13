// The message template of the shop profile. A service without the profile,
// or a profile without a template, gives the default wording.
import { sharedShopProfile } from '../../core/shop/shopProfile';
import { DEFAULT_WHATSAPP_TEMPLATE } from './whatsapp';

/** The template, read once for all the ready orders on the screen. */
export async function shopWhatsappTemplate(token: string): Promise<string> {
  const template = (await sharedShopProfile(token)).whatsappTemplate;
  return template.trim() ? template : DEFAULT_WHATSAPP_TEMPLATE;
}

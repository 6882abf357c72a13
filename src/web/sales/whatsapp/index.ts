export { WhatsAppButton, WHATSAPP_TEXT, type ReadyOrder } from './WhatsAppButton';
export { egyptianMobile, readyMessage, whatsappAddress, DEFAULT_WHATSAPP_TEMPLATE } from './whatsapp';
export { shopWhatsappTemplate } from './shopProfileApi';

import { useEffect, useState } from 'react';
import { piastresToPounds } from '../../core/ui';
import { DEFAULT_WHATSAPP_TEMPLATE, readyMessage, whatsappAddress } from './whatsapp';
import { shopWhatsappTemplate } from './shopProfileApi';

export const WHATSAPP_TEXT = {
  label: 'إبلاغ العميل عبر واتساب',
  tip: 'فتح واتساب برسالة جاهزة تخبر العميل أن طلبه جاهز للاستلام',
  notMobile: 'رقم العميل ليس موبايل مصري صالح لواتساب؛ أبلغه بالاتصال',
} as const;

export interface ReadyOrder {
  order_number: string;
  customer_name?: string;
  customer_phone?: string;
  remaining_amount_piastres?: number;
}

const LINK =
  'inline-flex cursor-pointer items-center rounded-lg border border-green-300 bg-green-50 px-2.5 py-1.5 text-xs font-bold whitespace-nowrap text-green-800 hover:bg-green-100';

/**
 * Opens WhatsApp with the ready message. A link the user clicks: the shell
 * sends it to the system browser, a browser opens a new tab. A phone that is
 * not a mobile gets a note instead of a link that cannot work.
 */
export function WhatsAppButton({ order, token }: { order: ReadyOrder; token: string }) {
  const [template, setTemplate] = useState(DEFAULT_WHATSAPP_TEMPLATE);
  useEffect(() => {
    let current = true;
    void shopWhatsappTemplate(token).then((text) => {
      if (current) setTemplate(text);
    });
    return () => {
      current = false;
    };
  }, [token]);

  const message = readyMessage(template, {
    name: order.customer_name ?? '',
    orderNumber: order.order_number,
    remaining: piastresToPounds(order.remaining_amount_piastres ?? 0),
  });
  const address = whatsappAddress(order.customer_phone, message);
  if (!address) {
    return (
      <span className="text-xs font-bold text-amber-700" role="note" title={order.customer_phone ?? ''}>
        ⚠ {WHATSAPP_TEXT.notMobile}
      </span>
    );
  }
  return (
    <a className={LINK} href={address} target="_blank" rel="noopener noreferrer" title={WHATSAPP_TEXT.tip} data-testid="whatsapp-link">
      {WHATSAPP_TEXT.label}
    </a>
  );
}

import { useEffect, useState } from 'react';
import { piastresToPounds } from '../../core/ui';
import { DEFAULT_WHATSAPP_TEMPLATE, readyMessage, whatsappAddress } from './whatsapp';
import { shopWhatsappTemplate } from './shopProfileApi';

export const WHATSAPP_TEXT = {
  label: 'إبلاغ العميل عبر واتساب',
  tip: 'فتح واتساب برسالة جاهزة تخبر العميل أن طلبه جاهز للاستلام',
  notMobile: 'رقم العميل ليس موبايل مصري صالح لواتساب؛ أبلغه بالاتصال',
  short: 'واتساب',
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
export function WhatsAppButton({ order, token, compact = false }: { order: ReadyOrder; token: string; compact?: boolean }) {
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
      <span
        className="text-xs font-bold whitespace-nowrap text-amber-700"
        role="note"
        title={compact ? WHATSAPP_TEXT.notMobile : (order.customer_phone ?? '')}
        aria-label={compact ? WHATSAPP_TEXT.notMobile : undefined}
      >
        ⚠ {compact ? WHATSAPP_TEXT.short : WHATSAPP_TEXT.notMobile}
      </span>
    );
  }
  return (
    <a
      className={LINK}
      href={address}
      target="_blank"
      rel="noopener noreferrer"
      title={WHATSAPP_TEXT.tip}
      aria-label={compact ? WHATSAPP_TEXT.label : undefined}
      data-testid="whatsapp-link"
    >
      {compact ? WHATSAPP_TEXT.short : WHATSAPP_TEXT.label}
    </a>
  );
}

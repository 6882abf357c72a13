import { useEffect, useState } from 'react';
import { EMPTY_SHOP_PROFILE, readShopProfile, type ShopProfile } from '../../../core/shop/shopProfile';
import { PrintSheet } from '../../../core/print';
import { failureMessage, readOrderDetail } from '../ordersApi';
import type { OrderDetail, ReceiptLayout } from '../types';
import { receiptOf, type Receipt } from './receiptModel';
import { RECEIPT_COLUMNS, RECEIPT_TEXT } from '../labels';
import { WhatsAppButton, type ReadyOrder } from '../../whatsapp';
import './receipt.css';

/** The shop's profile for the receipt's head and foot: the service's, else its cached copy, else the bare default. */
async function profileFor(token: string): Promise<ShopProfile> {
  try {
    return await readShopProfile(token);
  } catch (error) {
    console.error('[OrdersView] Shop profile load error:', error);
    return EMPTY_SHOP_PROFILE;
  }
}

export interface OrderReceiptProps {
  /** The order whose receipt shows; nothing shows without one (or a draft). */
  orderId: string | null;
  /** A queued order's temporary receipt, printed from what was typed instead of read from the service. */
  draft?: OrderDetail | null;
  token: string;
  onClose: () => void;
  /** The first layout offered; the user may switch. */
  initialLayout?: ReceiptLayout;
}

/** An order's printable receipt over the screen, in A5 or on an 80 mm roll (the shared printable sheet). */
export function OrderReceipt({ orderId, draft = null, token, onClose, initialLayout = 'a5' }: OrderReceiptProps) {
  const [receipt, setReceipt] = useState<Receipt | null>(null);
  const [failure, setFailure] = useState('');
  const [readyOrder, setReadyOrder] = useState<ReadyOrder | null>(null);

  const shown = orderId ?? draft?.id ?? null;

  useEffect(() => {
    if (!shown) return undefined;
    let current = true;
    setReceipt(null);
    setReadyOrder(null);
    setFailure('');
    const order = draft ? Promise.resolve(draft) : readOrderDetail(token, shown).then((read) => read.data);
    Promise.all([order, profileFor(token)])
      .then(([detail, profile]) => {
        if (!current) return;
        if (detail?.status === 'READY' && !draft) setReadyOrder(detail);
        if (detail) setReceipt(receiptOf(detail, profile));
        else setFailure(RECEIPT_TEXT.loadFailed);
      })
      .catch((error: unknown) => {
        if (!current) return;
        console.error('[OrdersView] Receipt load error:', error);
        setFailure(failureMessage(error, { fallback: RECEIPT_TEXT.loadFailed }));
      });
    return () => {
      current = false;
    };
  }, [shown, draft, token]);

  if (!shown) return null;

  return (
    <PrintSheet
      title={RECEIPT_TEXT.title}
      onClose={onClose}
      initialLayout={initialLayout}
      failure={failure}
      layoutLabel={RECEIPT_TEXT.layout}
      loadingText={RECEIPT_TEXT.loading}
      testId="receipt-sheet"
      sheetClassName="qimo-receipt"
      actions={readyOrder && <WhatsAppButton order={readyOrder} token={token} />}
      render={(layout) => (receipt ? <ReceiptBody receipt={receipt} layout={layout} /> : null)}
    />
  );
}

function ReceiptBody({ receipt, layout }: { receipt: Receipt; layout: ReceiptLayout }) {
  const thermal = layout === 'thermal';
  const { shop } = receipt;
  return (
    <>
      <header className="text-center">
        {shop.logoDataUrl ? (
          <img src={shop.logoDataUrl} alt={RECEIPT_TEXT.logo} className="mx-auto object-contain" style={{ maxHeight: thermal ? 40 : 56 }} />
        ) : (
          <ReceiptLogo height={thermal ? 28 : 40} />
        )}
        <p className="mt-1 text-base font-black">{shop.name}</p>
        {shop.details.map((line) => (
          <p key={line} className="text-slate-700">
            {line}
          </p>
        ))}
        <p className="mt-1 font-bold text-slate-600">{RECEIPT_TEXT.title}</p>
        {receipt.temporary && (
          <p className="mt-1 rounded border border-amber-400 px-1 font-black text-amber-800" data-testid="receipt-temporary">
            {RECEIPT_TEXT.temporary}
          </p>
        )}
        {receipt.cancelled && <p className="mt-1 font-black text-rose-700">{RECEIPT_TEXT.cancelled}</p>}
      </header>
      <div className="qimo-print-rule" />
      <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1">
        <dt className="font-bold">{RECEIPT_TEXT.number}</dt>
        <dd dir="ltr" className="text-right font-mono">
          {receipt.number}
        </dd>
        <dt className="font-bold">{RECEIPT_TEXT.date}</dt>
        <dd>{receipt.date}</dd>
        <dt className="font-bold">{RECEIPT_TEXT.customer}</dt>
        <dd>{receipt.customer}</dd>
        <dt className="font-bold">{RECEIPT_TEXT.phone}</dt>
        <dd dir="ltr" className="text-right font-mono">
          {receipt.phone}
        </dd>
        <dt className="font-bold">{RECEIPT_TEXT.cashier}</dt>
        <dd>{receipt.cashier}</dd>
        {receipt.due && (
          <>
            <dt className="font-bold">{RECEIPT_TEXT.due}</dt>
            <dd className="font-bold">{receipt.due}</dd>
          </>
        )}
      </dl>
      <div className="qimo-print-rule" />
      {thermal ? <ThermalLines receipt={receipt} /> : <A5Lines receipt={receipt} />}
      <div className="qimo-print-rule" />
      <dl className="grid grid-cols-[1fr_auto] gap-y-1">
        <dt className="font-black">{RECEIPT_TEXT.total}</dt>
        <dd className="font-black">{receipt.total}</dd>
        <dt>{RECEIPT_TEXT.paid}</dt>
        <dd>{receipt.paid}</dd>
        <dt>{RECEIPT_TEXT.remaining}</dt>
        <dd className="font-bold">{receipt.remaining}</dd>
        <dt>{RECEIPT_TEXT.paymentStatus}</dt>
        <dd>{receipt.paymentStatus}</dd>
        <dt>{RECEIPT_TEXT.paymentMethod}</dt>
        <dd>{receipt.paymentMethod}</dd>
      </dl>
      <div className="qimo-print-rule" />
      {shop.footer && <p className="text-center whitespace-pre-line">{shop.footer}</p>}
      <p className="text-center font-bold">{RECEIPT_TEXT.thanks}</p>
    </>
  );
}

// The mark of the sidebar drawn for paper: the frame's picture has white
// lettering for the dark sidebar and would vanish on a white page.
function ReceiptLogo({ height }: { height: number }) {
  return (
    <svg role="img" aria-label="QIMO" viewBox="0 0 150 40" height={height} className="mx-auto" direction="ltr">
      <rect x="0" y="0" width="40" height="40" rx="9" fill="#2563eb" />
      <text x="20" y="29" textAnchor="middle" fontSize="26" fontWeight="900" fill="#fff" fontFamily="Cairo, 'Noto Sans', sans-serif">
        Q
      </text>
      <text x="48" y="30" fontSize="26" fontWeight="900" fill="#0f172a" fontFamily="Cairo, 'Noto Sans', sans-serif">
        QIMO
      </text>
      <circle cx="131" cy="29" r="3.5" fill="#2563eb" />
    </svg>
  );
}

function A5Lines({ receipt }: { receipt: Receipt }) {
  return (
    <table>
      <thead>
        <tr>
          {RECEIPT_COLUMNS.map((column) => (
            <th key={column}>{column}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {receipt.lines.map((line) => (
          <tr key={line.key}>
            <td>{line.description}</td>
            <td className="whitespace-nowrap">{line.size}</td>
            <td className="whitespace-nowrap">{line.quantity}</td>
            <td className="whitespace-nowrap">{line.unitPrice}</td>
            <td className="font-bold whitespace-nowrap">{line.total}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

// A roll is too narrow for five columns: each line takes three short rows.
function ThermalLines({ receipt }: { receipt: Receipt }) {
  return (
    <ul className="space-y-2">
      {receipt.lines.map((line) => (
        <li key={line.key}>
          <p className="font-bold">{line.description}</p>
          <p>
            {RECEIPT_TEXT.size} {line.size}
          </p>
          <p className="flex justify-between gap-2">
            <span>
              {line.quantity} × {line.unitPrice}
            </span>
            <span className="font-bold">{line.total}</span>
          </p>
        </li>
      ))}
    </ul>
  );
}

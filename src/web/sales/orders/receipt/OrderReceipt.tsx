import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { EMPTY_SHOP_PROFILE, readShopProfile, type ShopProfile } from '../../../core/shop/shopProfile';
import { failureMessage, readOrderDetail } from '../ordersApi';
import type { OrderDetail, ReceiptLayout } from '../types';
import { pixelsToMillimetres, receiptOf, type Receipt } from './receiptModel';
import { RECEIPT_COLUMNS, RECEIPT_LAYOUTS, RECEIPT_TEXT } from '../labels';
import { WhatsAppButton, type ReadyOrder } from '../../whatsapp';
import './receipt.css';

// The page each layout prints on. A roll has no fixed length: the thermal
// page is as long as the receipt itself.
const A5_PAGE = '@page { size: A5 portrait; margin: 10mm; }';
const THERMAL_MARGIN_MM = 4;

function thermalPage(sheetHeightMm: number): string {
  const length = Math.ceil(sheetHeightMm + 2 * THERMAL_MARGIN_MM + 2);
  return `@page { size: 80mm ${length}mm; margin: ${THERMAL_MARGIN_MM}mm; }`;
}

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

/**
 * An order's printable receipt over the screen, in A5 or on an 80 mm roll.
 * "طباعة" hands the page to the platform's print (the shell answers it with
 * the print dialog); only the receipt's sheet is printed.
 */
export function OrderReceipt({ orderId, draft = null, token, onClose, initialLayout = 'a5' }: OrderReceiptProps) {
  const [receipt, setReceipt] = useState<Receipt | null>(null);
  const [failure, setFailure] = useState('');
  const [readyOrder, setReadyOrder] = useState<ReadyOrder | null>(null);
  const [layout, setLayout] = useState<ReceiptLayout>(initialLayout);
  const [pageRule, setPageRule] = useState(A5_PAGE);
  const sheetRef = useRef<HTMLDivElement>(null);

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

  useEffect(() => {
    if (!shown) return undefined;
    const closeOnEscape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', closeOnEscape);
    return () => document.removeEventListener('keydown', closeOnEscape);
  }, [shown, onClose]);

  useLayoutEffect(() => {
    if (layout === 'a5' || !sheetRef.current) {
      setPageRule(A5_PAGE);
      return;
    }
    setPageRule(thermalPage(pixelsToMillimetres(sheetRef.current.getBoundingClientRect().height)));
  }, [layout, receipt]);

  if (!shown) return null;

  return createPortal(
    <div
      className="qimo-receipt-root fixed inset-0 z-50 overflow-auto bg-slate-900/60 p-4"
      role="dialog"
      aria-modal="true"
      aria-label={RECEIPT_TEXT.title}
    >
      <style>{pageRule}</style>
      <div className="qimo-receipt-toolbar mx-auto mb-4 flex max-w-3xl flex-wrap items-center justify-between gap-3 rounded-xl bg-white p-3 shadow-lg">
        <div className="flex items-center gap-2" role="radiogroup" aria-label={RECEIPT_TEXT.layout}>
          <span className="text-sm font-bold text-slate-600">{RECEIPT_TEXT.layout}:</span>
          {RECEIPT_LAYOUTS.map((choice) => (
            <button
              key={choice.value}
              type="button"
              role="radio"
              aria-checked={layout === choice.value}
              className={layout === choice.value ? 'btn-primary' : 'btn-secondary'}
              onClick={() => setLayout(choice.value)}
            >
              {choice.label}
            </button>
          ))}
        </div>
        <div className="flex gap-2">
          {readyOrder && <WhatsAppButton order={readyOrder} token={token} />}
          <button type="button" className="btn-primary" disabled={!receipt} onClick={() => window.print()}>
            {RECEIPT_TEXT.print}
          </button>
          <button type="button" className="btn-secondary" onClick={onClose}>
            {RECEIPT_TEXT.close}
          </button>
        </div>
      </div>
      {failure ? (
        <p role="alert" className="mx-auto max-w-md rounded-xl bg-white p-6 text-center text-sm font-bold text-rose-700">
          ⚠ {failure}
        </p>
      ) : !receipt ? (
        <p className="mx-auto max-w-md rounded-xl bg-white p-6 text-center text-sm font-semibold text-slate-500">{RECEIPT_TEXT.loading}</p>
      ) : (
        <div ref={sheetRef} className="qimo-receipt-sheet mx-auto shadow-xl" data-layout={layout} data-testid="receipt-sheet">
          <ReceiptBody receipt={receipt} layout={layout} />
        </div>
      )}
    </div>,
    document.body,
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
      <div className="qimo-receipt-rule" />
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
      <div className="qimo-receipt-rule" />
      {thermal ? <ThermalLines receipt={receipt} /> : <A5Lines receipt={receipt} />}
      <div className="qimo-receipt-rule" />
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
      <div className="qimo-receipt-rule" />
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

import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { BusyLabel, ErrorLine, Modal, NumericInput, formatQuantity, toWesternDigits } from '../../core/ui';
import { CustomerPicker } from './CustomerPicker';
import { areaPricingOf, hasArea, pieceAreaText, scaled } from './lineTotals';
import { DepositField } from './DepositField';
import type { Customer } from '../customers/types';
import { CustomerAccountLink } from '../statement';
import {
  EntryMemory,
  QUEUED_CLOSE_DELAY_MS,
  addedLine,
  centimetresText,
  customerWithPhone,
  defaultPriceText,
  lineWithoutKind,
  newEntry,
  parseCentimetres,
  saveOrder,
  typeChoices,
  type OrderEntry,
} from './orderEntry';
import { type CatalogueProduct, type OrderItemRequest, type PaymentMethod } from './types';
import { EstimatedTotal, KnownCustomerOffer } from './OrderEntryParts';
import { entryFromPayload, saveQueuedOrder } from './queuedOrders';
import { AREA_TEXT, DUE_TEXT, ENTRY_FORM_TEXT, ENTRY_TEXT, PARTS_TEXT, PAYMENT_METHODS } from './labels';

export interface OrderEntryFormProps {
  open: boolean;
  token: string;
  customers: readonly Customer[];
  /** What each customer still owes, in piastres, by id; the picker shows it. */
  balances?: ReadonlyMap<string, number>;
  products: readonly CatalogueProduct[];
  /** Hides the form; its entries stay for the next opening. */
  onClose: () => void;
  /** The order reached the service (or, when editing, replaced the queued one): the caller closes the form. */
  /** The saved order's number and id, as far as the service's answer named them. */
  onSaved: (orderNumber: string | null, orderId?: string) => void;
  /** A queued order to edit: the form starts from its payload and saving replaces it in the outbox. */
  queued?: { operationId: string; payload: Record<string, unknown> } | null;
  /** A one-line note under the title (the product choice is limited, say). */
  note?: string | null;
}

/**
 * The order entry dialog. It stays mounted while the orders screen lives, so
 * closing it with "✕" keeps what was typed; "إلغاء" and a save reset it.
 */
export function OrderEntryForm({
  open,
  token,
  customers,
  balances,
  products,
  onClose,
  onSaved,
  queued = null,
  note = null,
}: OrderEntryFormProps) {
  const [entry, setEntry] = useState<OrderEntry>(newEntry);
  const [error, setError] = useState('');
  const [saving, setSaving] = useState(false);
  // A queued order closes the form a moment later; until then a second submit would queue it twice.
  const [closing, setClosing] = useState(false);
  const savingRef = useRef(false);
  // The customer registered and the keys made since the form was last reset.
  const [memory, setMemory] = useState(() => new EntryMemory());
  const closeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(closeTimer.current), []);

  useEffect(() => {
    if (!queued) return;
    setEntry(entryFromPayload(queued.payload));
    setError('');
  }, [queued]);

  function reset() {
    clearTimeout(closeTimer.current);
    setEntry(newEntry());
    setMemory(new EntryMemory());
    setError('');
    setClosing(false);
  }

  function cancel() {
    reset();
    onClose();
  }

  function updateLine(index: number, change: Partial<OrderItemRequest>) {
    setEntry((current) => ({
      ...current,
      items: current.items.map((line, at) => (at === index ? { ...line, ...change } : line)),
    }));
  }

  async function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    if (savingRef.current || closing) return;
    savingRef.current = true;
    setError('');
    const missingKind = lineWithoutKind(entry.items);
    if (missingKind) {
      savingRef.current = false;
      setError(ENTRY_TEXT.kindMissing(missingKind));
      return;
    }
    if (!queued && !entry.customerId && knownCustomer) {
      savingRef.current = false;
      setError(PARTS_TEXT.duplicatePhone);
      return;
    }
    setSaving(true);
    try {
      const outcome = queued ? await saveQueuedOrder(queued.operationId, entry, queued.payload) : await saveOrder(entry, token, memory);
      if (outcome.kind === 'saved') {
        reset();
        // A queued order's save names neither: the service has not numbered it yet.
        const saved: { kind: string; orderNumber?: string | null; orderId?: string } = outcome;
        onSaved(saved.orderNumber ?? null, saved.orderId);
      } else if (outcome.kind === 'queued') {
        setError(ENTRY_TEXT.queued);
        setClosing(true);
        closeTimer.current = setTimeout(() => {
          reset();
          onClose();
        }, QUEUED_CLOSE_DELAY_MS);
      } else {
        setError(outcome.message);
      }
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  }

  const ids = useId();
  const byArea = areaPricingOf(products);
  const knownCustomer = entry.customerId ? null : customerWithPhone(customers, entry.newCustomerPhone);

  function changeLine(index: number, change: Partial<OrderItemRequest>) {
    // Choosing a catalogue product starts the line from its default price; the price stays editable.
    const price = change.productType !== undefined ? defaultPriceText(products, change.productType) : null;
    updateLine(index, price ? { ...change, unitPrice: price } : change);
  }

  return (
    <Modal open={open} title={queued ? ENTRY_FORM_TEXT.editTitle : ENTRY_FORM_TEXT.title} onClose={onClose} size="xl">
      <form onSubmit={handleSubmit} className="space-y-6">
        {note && (
          <p className="rounded-lg border border-amber-200 bg-amber-50 px-3 py-2 text-xs font-semibold text-amber-900" role="status">
            {note}
          </p>
        )}
        <section className="space-y-3">
          <label className="form-label" htmlFor={`${ids}-customer`}>
            {ENTRY_FORM_TEXT.customerLabel}
          </label>
          <CustomerPicker
            id={`${ids}-customer`}
            customers={customers}
            {...(balances ? { balances } : {})}
            value={entry.customerId}
            onChange={(customerId) => setEntry((current) => ({ ...current, customerId }))}
          />
          {entry.customerId && (
            <CustomerAccountLink
              customerId={entry.customerId}
              balanceOwedPiastres={customers.find((customer) => customer.id === entry.customerId)?.balanceOwedPiastres}
              token={token}
            />
          )}
          {!entry.customerId && (
            <div className="grid grid-cols-1 gap-3 rounded-xl border border-dashed border-blue-200 bg-blue-50/40 p-3 sm:grid-cols-2">
              <input
                type="text"
                className="form-input"
                aria-label={ENTRY_FORM_TEXT.newName}
                placeholder={ENTRY_FORM_TEXT.newName}
                value={entry.newCustomerName}
                onChange={(event) => setEntry((current) => ({ ...current, newCustomerName: event.target.value }))}
              />
              <input
                type="text"
                className="form-input"
                aria-label={ENTRY_FORM_TEXT.newPhone}
                placeholder={ENTRY_FORM_TEXT.newPhone}
                value={entry.newCustomerPhone}
                onChange={(event) => setEntry((current) => ({ ...current, newCustomerPhone: toWesternDigits(event.target.value) }))}
              />
              {knownCustomer && (
                <KnownCustomerOffer
                  customer={knownCustomer}
                  onUse={() => {
                    setEntry((current) => ({ ...current, customerId: knownCustomer.id, newCustomerName: '', newCustomerPhone: '' }));
                    setError('');
                  }}
                />
              )}
            </div>
          )}
        </section>

        <section className="space-y-3">
          <div className="flex items-center justify-between">
            <h4 className="text-base font-black text-slate-800">{ENTRY_FORM_TEXT.lines}</h4>
            <button
              type="button"
              className="cursor-pointer text-sm font-bold text-blue-600 hover:text-blue-800 hover:underline"
              onClick={() => setEntry((current) => ({ ...current, items: [...current.items, addedLine()] }))}
            >
              {ENTRY_FORM_TEXT.addLine}
            </button>
          </div>
          {entry.items.map((line, index) => (
            <OrderLineBox
              key={index}
              idPrefix={`${ids}-line-${index}`}
              line={line}
              products={products}
              byArea={byArea(line.productType)}
              onChange={(change) => changeLine(index, change)}
            />
          ))}
        </section>

        <section>
          <label className="form-label" htmlFor={`${ids}-payment`}>
            {ENTRY_FORM_TEXT.payment}
          </label>
          <select
            id={`${ids}-payment`}
            className="form-input"
            value={entry.paymentMethod}
            onChange={(event) => setEntry((current) => ({ ...current, paymentMethod: event.target.value as PaymentMethod }))}
          >
            {PAYMENT_METHODS.map((method) => (
              <option key={method.code} value={method.code}>
                {method.label}
              </option>
            ))}
          </select>
        </section>

        <DueDateFields
          id={`${ids}-due`}
          day={entry.dueDay ?? ''}
          time={entry.dueTime ?? ''}
          onChange={(change) => setEntry((current) => ({ ...current, ...change }))}
        />

        <DepositField
          id={`${ids}-deposit`}
          value={entry.paidAmount ?? ''}
          onChange={(paidAmount) => setEntry((current) => ({ ...current, paidAmount }))}
        />

        {/* The estimate, a refusal and the buttons stay in view however long the order grows. */}
        <div className="sticky -bottom-5 z-10 -mx-6 -mb-5 space-y-3 border-t border-slate-100 bg-white px-6 pt-3 pb-5">
          <EstimatedTotal items={entry.items} byArea={byArea} />

          <ErrorLine message={error} />

          <div className="flex justify-end gap-3">
            <button type="button" className="btn-secondary" onClick={cancel} disabled={saving}>
              {ENTRY_FORM_TEXT.cancel}
            </button>
            <button type="submit" className="btn-primary" disabled={saving || closing}>
              <BusyLabel busy={saving} busyText={ENTRY_FORM_TEXT.saving}>
                {ENTRY_FORM_TEXT.submit}
              </BusyLabel>
            </button>
          </div>
        </div>
      </form>
    </Modal>
  );
}

interface OrderLineBoxProps {
  idPrefix: string;
  line: OrderItemRequest;
  products: readonly CatalogueProduct[];
  /** The line's product is sold by the square metre. */
  byArea: boolean;
  onChange: (change: Partial<OrderItemRequest>) => void;
}

function OrderLineBox({ idPrefix, line, products, byArea, onChange }: OrderLineBoxProps) {
  return (
    <fieldset className="grid grid-cols-2 gap-3 rounded-xl border border-slate-200 bg-slate-50/60 p-4 md:grid-cols-6">
      <div className="col-span-2 md:col-span-2">
        <label className="form-label" htmlFor={`${idPrefix}-type`}>
          {ENTRY_FORM_TEXT.type}
        </label>
        <select
          id={`${idPrefix}-type`}
          className="form-input"
          required
          value={line.productType}
          onChange={(event) => onChange({ productType: event.target.value })}
        >
          {typeChoices(products, line.productType).map((choice) => (
            <option key={choice.value} value={choice.value}>
              {choice.label}
            </option>
          ))}
        </select>
      </div>
      <div className="col-span-2 md:col-span-4">
        <label className="form-label" htmlFor={`${idPrefix}-description`}>
          {ENTRY_FORM_TEXT.description}
        </label>
        <input
          id={`${idPrefix}-description`}
          type="text"
          className="form-input"
          required
          placeholder={ENTRY_FORM_TEXT.descriptionPlaceholder}
          value={line.itemDescription}
          onChange={(event) => onChange({ itemDescription: event.target.value })}
        />
      </div>
      <SizeField
        id={`${idPrefix}-width`}
        label={ENTRY_FORM_TEXT.width}
        placeholder={ENTRY_FORM_TEXT.widthPlaceholder}
        value={line.widthCm}
        onChange={(widthCm) => onChange({ widthCm })}
      />
      <SizeField
        id={`${idPrefix}-height`}
        label={ENTRY_FORM_TEXT.height}
        placeholder={ENTRY_FORM_TEXT.heightPlaceholder}
        value={line.heightCm}
        onChange={(heightCm) => onChange({ heightCm })}
      />
      <TextField
        id={`${idPrefix}-price`}
        label={byArea ? AREA_TEXT.unitPrice : ENTRY_FORM_TEXT.unitPrice}
        placeholder={ENTRY_FORM_TEXT.unitPricePlaceholder}
        value={line.unitPrice}
        onChange={(unitPrice) => onChange({ unitPrice })}
      />
      <TextField
        id={`${idPrefix}-quantity`}
        label={byArea ? AREA_TEXT.pieces : ENTRY_FORM_TEXT.quantity}
        placeholder={ENTRY_FORM_TEXT.quantityPlaceholder}
        value={line.quantity}
        onChange={(quantity) => onChange({ quantity })}
      />
      {byArea && <AreaNote line={line} />}
    </fieldset>
  );
}

interface SizeFieldProps {
  id: string;
  label: string;
  placeholder: string;
  value: number | null;
  onChange: (value: number | null) => void;
}

function SizeField({ id, label, placeholder, value, onChange }: SizeFieldProps) {
  return (
    <div>
      <label className="form-label" htmlFor={id}>
        {label}
      </label>
      <SizeInput id={id} placeholder={placeholder} value={value} onChange={onChange} />
    </div>
  );
}

interface TextFieldProps {
  id: string;
  label: string;
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
}

function TextField({ id, label, placeholder, value, onChange }: TextFieldProps) {
  return (
    <div>
      <label className="form-label" htmlFor={id}>
        {label}
      </label>
      <NumericInput id={id} required placeholder={placeholder} value={value} onChange={onChange} />
    </div>
  );
}

/**
 * The size as typed ("12." or "٣٠" included) while the field has focus; the
 * form keeps the number, so the text would otherwise lose a trailing point.
 */
function SizeInput({
  id,
  placeholder,
  value,
  onChange,
}: {
  id: string;
  placeholder: string;
  value: number | null;
  onChange: (value: number | null) => void;
}) {
  const [text, setText] = useState(() => centimetresText(value));
  const shown = parseCentimetres(text) === value || (text === '' && !value) ? text : centimetresText(value);
  return (
    <NumericInput
      id={id}
      placeholder={placeholder}
      value={shown}
      onChange={(typed) => {
        setText(typed);
        onChange(parseCentimetres(typed));
      }}
    />
  );
}

/** Under a line sold by the square metre: its area and pieces, or what is missing to price it. */
function AreaNote({ line }: { line: OrderItemRequest }) {
  const pieces = scaled(line.quantity, 3);
  return (
    <p className="col-span-2 text-sm font-bold text-indigo-800 md:col-span-6" data-testid="line-area" aria-live="polite">
      {line.widthCm && line.heightCm && hasArea(line.widthCm, line.heightCm)
        ? AREA_TEXT.area(`${pieceAreaText(line.widthCm, line.heightCm)} م²`, pieces === null ? line.quantity : formatQuantity(pieces))
        : AREA_TEXT.noSize}
    </p>
  );
}

interface DueDateFieldsProps {
  id: string;
  day: string;
  time: string;
  onChange: (change: { dueDay?: string; dueTime?: string }) => void;
}

/** "موعد التسليم": a day, and a time when one was promised. */
function DueDateFields({ id, day, time, onChange }: DueDateFieldsProps) {
  return (
    <fieldset className="grid grid-cols-2 gap-3">
      <legend className="form-label col-span-2">{DUE_TEXT.label}</legend>
      <div>
        <label className="form-label text-xs" htmlFor={`${id}-day`}>
          {DUE_TEXT.day}
        </label>
        <input
          id={`${id}-day`}
          type="date"
          className="form-input"
          value={day}
          onChange={(event) => onChange({ dueDay: event.target.value })}
        />
      </div>
      <div>
        <label className="form-label text-xs" htmlFor={`${id}-time`}>
          {DUE_TEXT.time}
        </label>
        <input
          id={`${id}-time`}
          type="time"
          className="form-input"
          value={time}
          disabled={!day}
          onChange={(event) => onChange({ dueTime: event.target.value })}
        />
      </div>
    </fieldset>
  );
}

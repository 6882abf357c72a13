import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { formatPiastres, toWesternDigits } from '../../core/ui';
import type { Customer } from '../customers/types';
import { PICKER_TEXT } from './labels';

/** How many matches the list shows at once; typing more narrows it. */
const SHOWN_MATCHES = 8;

function lowered(text: string | null | undefined): string {
  return toWesternDigits(text ?? '').toLocaleLowerCase();
}

/** The customers matching typed text: by name, or by a piece of the phone (Arabic digits read too). */
export function matchCustomers(customers: readonly Customer[], query: string): Customer[] {
  const text = lowered(query.trim());
  if (!text) return customers.slice(0, SHOWN_MATCHES);
  const digits = text.replace(/\D/g, '');
  return customers
    .filter(
      (customer) =>
        lowered(customer.name).includes(text) || (digits.length > 0 && lowered(customer.phone).replace(/\D/g, '').includes(digits)),
    )
    .slice(0, SHOWN_MATCHES);
}

export interface CustomerPickerProps {
  id: string;
  customers: readonly Customer[];
  /** What each customer still owes, in piastres, by id (absent: nothing known). */
  balances?: ReadonlyMap<string, number>;
  /** The chosen customer's id; empty while none is chosen. */
  value: string;
  onChange: (customerId: string) => void;
}

/** "اختيار عميل مسجل": a search over the register by name or phone, showing what each owes. */
export function CustomerPicker({ id, customers, balances, value, onChange }: CustomerPickerProps) {
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const listId = useId();
  // Leaving the field closes the list a moment later (a click on an option lands first);
  // coming back or typing before then keeps it open.
  const closing = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const keepOpen = () => clearTimeout(closing.current);
  useEffect(() => keepOpen, []);
  const chosen = value ? (customers.find((customer) => String(customer.id) === value) ?? null) : null;
  const matches = useMemo(() => matchCustomers(customers, query), [customers, query]);
  const owedBy = (customer: Customer) => balances?.get(String(customer.id)) ?? 0;

  function choose(customer: Customer) {
    onChange(String(customer.id));
    setQuery('');
    setOpen(false);
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      setOpen(true);
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setActive((current) => (matches.length ? (current + step + matches.length) % matches.length : 0));
    } else if (event.key === 'Enter' && open && matches[active]) {
      event.preventDefault();
      choose(matches[active]);
    } else if (event.key === 'Escape' && open) {
      event.stopPropagation();
      setOpen(false);
    }
  }

  if (chosen || value) {
    const owed = chosen ? owedBy(chosen) : 0;
    return (
      <div
        className="flex flex-wrap items-center justify-between gap-2 rounded-xl border border-blue-200 bg-blue-50/60 px-3 py-2"
        data-testid="chosen-customer"
      >
        <span className="text-sm font-bold text-slate-800">
          {chosen ? `${chosen.name ?? ''} (${chosen.phone ?? ''})` : PICKER_TEXT.unknown(value)}
          {owed > 0 && <span className="ms-2 text-xs font-bold text-red-700">{PICKER_TEXT.owes(formatPiastres(owed))}</span>}
        </span>
        <button id={id} type="button" className="btn-secondary !py-1 text-xs" onClick={() => onChange('')}>
          {PICKER_TEXT.change}
        </button>
      </div>
    );
  }

  return (
    <div className="relative">
      <input
        id={id}
        type="search"
        className="form-input"
        role="combobox"
        aria-expanded={open && matches.length > 0}
        aria-controls={listId}
        aria-autocomplete="list"
        autoComplete="off"
        placeholder={PICKER_TEXT.placeholder}
        value={query}
        onChange={(event) => {
          keepOpen();
          setQuery(event.target.value);
          setActive(0);
          setOpen(true);
        }}
        onFocus={() => {
          keepOpen();
          setOpen(query.trim().length > 0);
        }}
        onBlur={() => {
          keepOpen();
          closing.current = setTimeout(() => setOpen(false), 150);
        }}
        onKeyDown={onKeyDown}
      />
      {open && (
        <ul
          id={listId}
          role="listbox"
          aria-label={PICKER_TEXT.matches}
          className="absolute inset-x-0 top-full z-20 mt-1 max-h-64 overflow-y-auto rounded-xl border border-slate-200 bg-white shadow-lg"
        >
          {matches.length === 0 ? (
            <li className="px-3 py-2 text-sm text-slate-500">{PICKER_TEXT.none}</li>
          ) : (
            matches.map((customer, at) => {
              const owed = owedBy(customer);
              return (
                <li
                  key={customer.id}
                  role="option"
                  aria-selected={at === active}
                  className={`flex cursor-pointer items-center justify-between gap-2 px-3 py-2 text-sm ${at === active ? 'bg-blue-50' : 'hover:bg-slate-50'}`}
                  onMouseDown={(event) => {
                    event.preventDefault();
                    choose(customer);
                  }}
                >
                  <span className="font-semibold">{customer.name}</span>
                  <span className="flex items-center gap-2">
                    <span dir="ltr" className="font-mono text-xs text-slate-600">
                      {customer.phone}
                    </span>
                    {owed > 0 && <span className="text-xs font-bold text-red-700">{PICKER_TEXT.owes(formatPiastres(owed))}</span>}
                  </span>
                </li>
              );
            })
          )}
        </ul>
      )}
    </div>
  );
}

import { useState } from 'react';
import { formatPiastres } from '../../core/ui';
import { CustomerStatement } from './CustomerStatement';
import { STATEMENT_TEXT } from './labels';

/** Beside a customer picker: what the chosen customer owes, and their statement. */
export function CustomerAccountLink({
  customerId,
  balanceOwedPiastres,
  token,
}: {
  customerId: string;
  balanceOwedPiastres?: number | undefined;
  token: string;
}) {
  const [open, setOpen] = useState(false);
  return (
    <div className="flex flex-wrap items-center gap-3 text-sm">
      {balanceOwedPiastres !== undefined && (
        <span className={balanceOwedPiastres > 0 ? 'font-bold text-rose-700' : 'text-slate-600'}>
          {STATEMENT_TEXT.owed} {formatPiastres(balanceOwedPiastres)}
        </span>
      )}
      <button type="button" className="btn-secondary" title={STATEMENT_TEXT.buttonTip} onClick={() => setOpen(true)}>
        {STATEMENT_TEXT.button}
      </button>
      {open && <CustomerStatement customerId={customerId} token={token} onClose={() => setOpen(false)} />}
    </div>
  );
}

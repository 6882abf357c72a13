import { useCallback, useState } from 'react';
import { ExportButton, localDateText } from '../../core/export';
import { LoadFailure, LoadingCard, OfflineBanner, PageHeader, PlusIcon, useLoad } from '../../core/ui';
import { CustomerStatement } from '../statement';
import { CustomerDialog } from './CustomerDialog';
import { CustomerTable } from './CustomerTable';
import { loadCustomers } from './customersApi';
import { filterCustomers } from './customerSearch';
import { TEXT } from './labels';
import { customersTable, owing } from './customersExport';
import type { Customer } from './types';

/** The customer register: the cached list, a search over it, and the add dialog. */
export function CustomersView({ token }: { token: string }) {
  const read = useCallback(() => loadCustomers(token), [token]);
  const register = useLoad(read, {
    initial: [] as Customer[],
    take: (answer, shown) => answer.customers ?? shown,
    offline: (answer) => answer.offline,
    log: '[CustomersView] Error loading customers:',
  });
  const { data: customers, loading, offline, failure: loadFailure, reload } = register;
  const [search, setSearch] = useState('');
  const [dialogOpen, setDialogOpen] = useState(false);
  const [owingOnly, setOwingOnly] = useState(false);
  const [statementOf, setStatementOf] = useState<string | null>(null);

  const dialog = (
    <CustomerDialog
      token={token}
      open={dialogOpen}
      onClose={() => setDialogOpen(false)}
      onSaved={() => {
        setDialogOpen(false);
        void reload();
      }}
    />
  );
  // The dialog stays mounted while the list reloads, so its typed values survive.
  return (
    <>
      {loading ? (
        <LoadingCard text={TEXT.loading} />
      ) : (
        <div className="space-y-6">
          <PageHeader
            title={TEXT.title}
            subtitle={TEXT.subtitle}
            actionLabel={TEXT.add}
            actionIcon={PlusIcon}
            onAction={() => setDialogOpen(true)}
          />

          {loadFailure !== null && <LoadFailure compact title={TEXT.loadFailed} failure={loadFailure} onRetry={() => void reload()} />}
          {offline && <OfflineBanner text={TEXT.offline} />}

          <div className="erp-card flex flex-col gap-3 p-4 md:flex-row md:items-center md:justify-between">
            <input
              type="search"
              aria-label={TEXT.search}
              className="form-input md:max-w-md"
              placeholder={TEXT.searchPlaceholder}
              value={search}
              onChange={(event) => setSearch(event.target.value)}
            />
            <label className="flex cursor-pointer items-center gap-2 text-sm font-bold text-slate-700">
              <input type="checkbox" checked={owingOnly} onChange={(event) => setOwingOnly(event.target.checked)} />
              {TEXT.owing} {TEXT.owingCount(customers.filter(owing).length)}
            </label>
            <span className="text-sm font-bold text-slate-600">
              {TEXT.total}
              {customers.length}
            </span>
            <ExportButton build={() => customersTable(customers, localDateText())} />
          </div>

          <CustomerTable
            customers={filterCustomers(owingOnly ? customers.filter(owing) : customers, search)}
            onStatement={(customer) => setStatementOf(customer.id)}
          />
        </div>
      )}
      {dialog}
      {statementOf && <CustomerStatement customerId={statementOf} token={token} onClose={() => setStatementOf(null)} />}
    </>
  );
}

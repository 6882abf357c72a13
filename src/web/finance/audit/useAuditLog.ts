import { useCallback, useState } from 'react';
import { useLoad } from '../../core/ui';
import { readAuditPage, type AuditEvent, type AuditFilters, type AuditUser } from './auditApi';

export const NO_FILTERS: AuditFilters = { kind: '', userId: '', dateFrom: '', dateTo: '' };

interface Shown {
  events: AuditEvent[];
  nextCursor: string | null;
  total: number;
  users: AuditUser[];
}

const NOTHING: Shown = { events: [], nextCursor: null, total: 0, users: [] };

/**
 * The audit log as the tab shows it: the first page for the chosen filters, and each
 * further page appended when asked for. New filters start again from the newest event.
 */
export function useAuditLog(token: string) {
  const [filters, setFiltersState] = useState<AuditFilters>(NO_FILTERS);
  // The page being read: null for the first; else the cursor the last page ended on.
  const [cursor, setCursor] = useState<string | null>(null);
  const read = useCallback(
    async () => ({ page: await readAuditPage(token, filters, cursor), appended: cursor !== null }),
    [token, filters, cursor],
  );
  const log = useLoad(read, {
    initial: NOTHING,
    take: ({ page, appended }, shown) => ({
      events: appended ? [...shown.events, ...page.items] : page.items,
      nextCursor: page.nextCursor,
      total: page.total,
      users: page.users,
    }),
    log: '[AdminView] Error loading the audit log:',
  });

  const setFilters = useCallback((change: Partial<AuditFilters>) => {
    setFiltersState((current) => ({ ...current, ...change }));
    setCursor(null);
  }, []);

  return {
    ...log.data,
    filters,
    setFilters,
    /** Reads the page after the last one shown (again, when reading it failed). */
    showMore: () => (cursor === log.data.nextCursor ? void log.reload() : setCursor(log.data.nextCursor)),
    loading: log.loading,
    loaded: log.loaded,
    failure: log.failure,
    retry: () => void log.reload(),
  };
}

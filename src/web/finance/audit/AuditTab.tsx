import { useId } from 'react';
import { LoadFailure, PeriodFields, TableRegion, formatDateTime, formatPiastres } from '../../core/ui';
import type { AuditEvent } from './auditApi';
import { AUDIT_KINDS, AUDIT_TEXT, eventLines, eventTitle } from './labels';
import { NO_FILTERS, useAuditLog } from './useAuditLog';

// Money leaving or owed, and records removed, stand out from the day's routine.
function badgeOf(event: AuditEvent): string {
  if (/DELETE|CANCEL/.test(event.kind)) return 'badge badge-danger';
  if (event.kind === 'ORDER_DELIVERED_OWING' || (event.kind === 'CASH_SESSION_CLOSED' && event.amountPiastres))
    return 'badge badge-warning';
  return 'badge badge-info';
}

/** "سجل الرقابة": who did what and when, newest first, with the order and the money concerned. */
export function AuditTab({ token }: { token: string }) {
  const audit = useAuditLog(token);
  const { filters, setFilters } = audit;
  const filtered = Object.values(filters).some(Boolean);

  return (
    <section className="flex flex-col gap-4" aria-label={AUDIT_TEXT.heading}>
      <div>
        <h3 className="text-base font-black text-slate-900">{AUDIT_TEXT.heading}</h3>
        <p className="text-sm text-slate-600">{AUDIT_TEXT.intro}</p>
      </div>

      <div className="flex flex-wrap items-center gap-3">
        <Choice
          label={AUDIT_TEXT.kind}
          all={AUDIT_TEXT.allKinds}
          options={AUDIT_KINDS}
          value={filters.kind}
          onChange={(kind) => setFilters({ kind })}
        />
        <Choice
          label={AUDIT_TEXT.user}
          all={AUDIT_TEXT.allUsers}
          options={audit.users.map((user) => [user.id, user.name] as const)}
          value={filters.userId}
          onChange={(userId) => setFilters({ userId })}
        />
        <PeriodFields
          from={filters.dateFrom}
          to={filters.dateTo}
          onFromChange={(dateFrom) => setFilters({ dateFrom })}
          onToChange={(dateTo) => setFilters({ dateTo })}
        />
        {filtered && (
          <button type="button" className="btn-secondary !px-3 !py-1.5 text-xs" onClick={() => setFilters(NO_FILTERS)}>
            {AUDIT_TEXT.clear}
          </button>
        )}
      </div>

      {audit.failure !== null && (
        <LoadFailure title={AUDIT_TEXT.loadFailed} failure={audit.failure} onRetry={audit.retry} compact={audit.loaded} />
      )}
      {!audit.loaded && audit.loading && <p className="text-sm text-slate-500">{AUDIT_TEXT.loading}</p>}
      {audit.loaded && (
        <>
          {audit.events.length > 0 && (
            <p className="text-xs font-bold text-slate-500" data-testid="audit-count">
              {AUDIT_TEXT.shown(audit.events.length, audit.total)}
            </p>
          )}
          <TableRegion
            label={AUDIT_TEXT.table}
            columns={AUDIT_TEXT.columns}
            empty={filtered ? AUDIT_TEXT.emptyFiltered : AUDIT_TEXT.empty}
            rowCount={audit.events.length}
          >
            {audit.events.map((event) => (
              <AuditRow key={event.id} event={event} />
            ))}
          </TableRegion>
          {audit.nextCursor !== null && (
            <button type="button" className="btn-secondary self-center" disabled={audit.loading} onClick={audit.showMore}>
              {audit.loading ? AUDIT_TEXT.loadingMore : AUDIT_TEXT.more}
            </button>
          )}
        </>
      )}
    </section>
  );
}

interface ChoiceProps {
  label: string;
  /** The first choice, which leaves the filter out. */
  all: string;
  options: ReadonlyArray<readonly [string, string]>;
  value: string;
  onChange: (value: string) => void;
}

/** One filter's labelled list of choices. */
function Choice({ label, all, options, value, onChange }: ChoiceProps) {
  const id = useId();
  return (
    <>
      <label htmlFor={id} className="text-sm font-bold text-slate-600">
        {label}
      </label>
      <select id={id} className="form-input w-auto" value={value} onChange={(event) => onChange(event.target.value)}>
        <option value="">{all}</option>
        {options.map(([code, name]) => (
          <option key={code} value={code}>
            {name}
          </option>
        ))}
      </select>
    </>
  );
}

function AuditRow({ event }: { event: AuditEvent }) {
  const lines = eventLines(event);
  return (
    <tr data-kind={event.kind}>
      <td className="whitespace-nowrap">{formatDateTime(event.createdAt)}</td>
      <td className="font-bold">{event.userName ?? AUDIT_TEXT.noUser}</td>
      <td>
        <span className={badgeOf(event)}>{eventTitle(event)}</span>
      </td>
      <td dir="ltr" className="text-right font-mono text-xs whitespace-nowrap">
        {event.orderNumber ?? AUDIT_TEXT.none}
      </td>
      <td className="font-bold whitespace-nowrap">
        {event.amountPiastres === null ? AUDIT_TEXT.none : formatPiastres(event.amountPiastres)}
      </td>
      <td className="text-xs text-slate-700">
        {lines.length === 0 ? AUDIT_TEXT.none : lines.map((line, index) => <p key={index}>{line}</p>)}
      </td>
    </tr>
  );
}

import { useId } from 'react';
import type { StatusFilter } from './types';
import { SEARCH_PLACEHOLDER, SEARCH_TEXT, STATUS_FILTERS } from './labels';

interface OrderSearchProps {
  query: string;
  status: StatusFilter;
  shown: number;
  total: number;
  onQueryChange: (query: string) => void;
  onStatusChange: (status: StatusFilter) => void;
}

/** The search box and status filter above the orders table, with the count of what they let through. */
export function OrderSearch({ query, status, shown, total, onQueryChange, onStatusChange }: OrderSearchProps) {
  const ids = useId();
  return (
    <div className="flex flex-col gap-3 border-b border-slate-100 p-4 md:flex-row md:items-center">
      <input
        id={`${ids}-query`}
        type="search"
        className="form-input md:flex-1"
        aria-label={SEARCH_TEXT.search}
        placeholder={SEARCH_PLACEHOLDER}
        value={query}
        onChange={(event) => onQueryChange(event.target.value)}
      />
      <select
        id={`${ids}-status`}
        className="form-input md:w-56"
        aria-label={SEARCH_TEXT.filter}
        value={status}
        onChange={(event) => onStatusChange(event.target.value as StatusFilter)}
      >
        {STATUS_FILTERS.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
      <p className="text-sm font-semibold whitespace-nowrap text-slate-500" role="status" data-testid="orders-count">
        {SEARCH_TEXT.count(shown, total)}
      </p>
    </div>
  );
}

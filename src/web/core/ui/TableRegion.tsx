import type { ReactNode } from 'react';
import { EmptyList } from './EmptyList';

export interface TableRegionProps {
  /** The region's name for screen readers. */
  label: string;
  columns: readonly string[];
  /** What shows in place of the table when `rowCount` is 0. */
  empty: string;
  rowCount: number;
  /** Extra classes of the region (its place in a grid). */
  className?: string;
  /** The table's rows. */
  children: ReactNode;
}

/** A list's table in a focusable, scrolling region with its column headings, or its empty notice. */
export function TableRegion({ label, columns, empty, rowCount, className, children }: TableRegionProps) {
  return (
    <div className={className ? `overflow-x-auto ${className}` : 'overflow-x-auto'} tabIndex={0} role="region" aria-label={label}>
      {rowCount === 0 ? (
        <EmptyList text={empty} />
      ) : (
        <table className="qimo-table">
          <thead>
            <tr>
              {columns.map((column) => (
                <th key={column}>{column}</th>
              ))}
            </tr>
          </thead>
          <tbody>{children}</tbody>
        </table>
      )}
    </div>
  );
}

import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import './print.css';

// A printable document over the screen (a Z report, a customer statement),
// on A5 or on an 80 mm roll. "طباعة" hands the page to the platform's print
// (the shell answers it with the print dialog); only the sheet is printed.

export type PrintLayout = 'a5' | 'thermal';

export const PRINT_TEXT = {
  print: 'طباعة',
  close: 'إغلاق',
  layout: 'مقاس الورق',
  loading: 'جاري تجهيز المستند...',
} as const;

export const PRINT_LAYOUTS: ReadonlyArray<{ value: PrintLayout; label: string }> = [
  { value: 'a5', label: 'A5' },
  { value: 'thermal', label: 'حراري 80 مم' },
];

const A5_PAGE = '@page { size: A5 portrait; margin: 10mm; }';
const THERMAL_MARGIN_MM = 4;

// A roll has no fixed length: the thermal page is as long as the sheet itself.
function thermalPage(sheetHeightPx: number): string {
  const heightMm = (sheetHeightPx * 25.4) / 96;
  return `@page { size: 80mm ${Math.ceil(heightMm + 2 * THERMAL_MARGIN_MM + 2)}mm; margin: ${THERMAL_MARGIN_MM}mm; }`;
}

export interface PrintSheetProps {
  title: string;
  onClose: () => void;
  /** The document, drawn for the chosen layout; null while it loads. */
  render: (layout: PrintLayout) => ReactNode | null;
  /** Shown instead of the document when it could not be made. */
  failure?: string;
  initialLayout?: PrintLayout;
  /** Extra buttons beside print and close. */
  actions?: ReactNode;
  /** The layout chooser's name and the waiting text, when the document has its own words for them. */
  layoutLabel?: string;
  loadingText?: string;
  /** The sheet's test id and an extra class for the document's own styles. */
  testId?: string;
  sheetClassName?: string;
}

export function PrintSheet({
  title,
  onClose,
  render,
  failure = '',
  initialLayout = 'a5',
  actions,
  layoutLabel = PRINT_TEXT.layout,
  loadingText = PRINT_TEXT.loading,
  testId = 'print-sheet',
  sheetClassName = '',
}: PrintSheetProps) {
  const [layout, setLayout] = useState<PrintLayout>(initialLayout);
  const [pageRule, setPageRule] = useState(A5_PAGE);
  const sheetRef = useRef<HTMLDivElement>(null);
  const body = failure ? null : render(layout);

  useEffect(() => {
    const closeOnEscape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', closeOnEscape);
    return () => document.removeEventListener('keydown', closeOnEscape);
  }, [onClose]);

  useLayoutEffect(() => {
    if (layout === 'a5' || !sheetRef.current) setPageRule(A5_PAGE);
    else setPageRule(thermalPage(sheetRef.current.getBoundingClientRect().height));
  }, [layout, body]);

  return createPortal(
    <div
      className="qimo-print-root fixed inset-0 z-50 overflow-auto bg-slate-900/60 p-4"
      role="dialog"
      aria-modal="true"
      aria-label={title}
    >
      <style>{pageRule}</style>
      <div className="qimo-print-toolbar mx-auto mb-4 flex max-w-3xl flex-wrap items-center justify-between gap-3 rounded-xl bg-white p-3 shadow-lg">
        <div className="flex items-center gap-2" role="radiogroup" aria-label={layoutLabel}>
          <span className="text-sm font-bold text-slate-600">{layoutLabel}:</span>
          {PRINT_LAYOUTS.map((choice) => (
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
        <div className="flex flex-wrap gap-2">
          {actions}
          <button type="button" className="btn-primary" disabled={!body} onClick={() => window.print()}>
            {PRINT_TEXT.print}
          </button>
          <button type="button" className="btn-secondary" onClick={onClose}>
            {PRINT_TEXT.close}
          </button>
        </div>
      </div>
      {failure ? (
        <p role="alert" className="mx-auto max-w-md rounded-xl bg-white p-6 text-center text-sm font-bold text-rose-700">
          ⚠ {failure}
        </p>
      ) : !body ? (
        <p className="mx-auto max-w-md rounded-xl bg-white p-6 text-center text-sm font-semibold text-slate-500">{loadingText}</p>
      ) : (
        <div ref={sheetRef} className={`qimo-print-sheet mx-auto shadow-xl ${sheetClassName}`} data-layout={layout} data-testid={testId}>
          {body}
        </div>
      )}
    </div>,
    document.body,
  );
}

/** Label and value rows of a printed document. */
export function PrintRows({ rows }: { rows: ReadonlyArray<readonly [string, ReactNode]> }) {
  return (
    <dl className="grid grid-cols-[1fr_auto] gap-x-3 gap-y-1">
      {rows.map(([label, value]) => (
        <div key={label} className="contents">
          <dt>{label}</dt>
          <dd className="font-bold whitespace-nowrap">{value}</dd>
        </div>
      ))}
    </dl>
  );
}

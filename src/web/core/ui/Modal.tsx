import { useEffect, useId, useLayoutEffect, useRef, type ReactNode } from 'react';
import { CloseIcon } from './icons';

export interface ModalProps {
  open: boolean;
  title: string;
  onClose: () => void;
  children?: ReactNode;
  /** Widest the dialog may grow: "md" 32rem, "lg" 42rem (default), "xl" 56rem, "2xl" 72rem. */
  size?: 'md' | 'lg' | 'xl' | '2xl';
  /** A coloured top edge for dialogs that warn: "danger" red, "warning" amber. */
  accent?: 'danger' | 'warning';
}

const WIDTHS: Record<NonNullable<ModalProps['size']>, string> = {
  md: 'max-w-lg',
  lg: 'max-w-2xl',
  xl: 'max-w-4xl',
  '2xl': 'max-w-6xl',
};

const ACCENTS: Record<NonNullable<ModalProps['accent']>, string> = {
  danger: ' border-t-4 border-t-red-600',
  warning: ' border-t-4 border-t-amber-500',
};

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE));
}

function handleKeyDown(event: globalThis.KeyboardEvent, dialog: HTMLElement | null, close: () => void) {
  if (event.key === 'Escape') {
    event.stopPropagation();
    event.preventDefault();
    close();
    return;
  }
  if (event.key !== 'Tab' || !dialog) return;
  const items = focusableIn(dialog);
  const first = items[0];
  const last = items[items.length - 1];
  if (!first || !last) {
    event.preventDefault();
    return;
  }
  const active = document.activeElement;
  if (event.shiftKey && (active === first || !dialog.contains(active))) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || !dialog.contains(active))) {
    event.preventDefault();
    first.focus();
  }
}

// Open dialogs, newest last: only the top one answers Escape and Tab.
const openDialogs: object[] = [];

/**
 * A dialog over the screen: Escape or the close mark closes it, Tab stays inside.
 * The keys are heard on the whole document, so they work even when the field
 * that had focus went away or was disabled (a save in progress, a refusal).
 */
export function Modal({ open, title, onClose, children, size = 'lg', accent }: ModalProps) {
  const dialogRef = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const onCloseRef = useRef(onClose);
  useLayoutEffect(() => {
    onCloseRef.current = onClose;
  });

  useEffect(() => {
    if (!open) return undefined;
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const dialog = dialogRef.current;
    if (dialog) {
      const fields = focusableIn(dialog).filter((el) => !el.dataset.modalClose);
      (fields[0] ?? dialog).focus();
    }
    const self = {};
    openDialogs.push(self);
    const onKeyDown = (event: globalThis.KeyboardEvent) => {
      if (openDialogs[openDialogs.length - 1] === self) handleKeyDown(event, dialogRef.current, () => onCloseRef.current());
    };
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      openDialogs.splice(openDialogs.indexOf(self), 1);
      previous?.focus();
    };
  }, [open]);

  if (!open) return null;

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-slate-900/50 p-4"
      onMouseDown={(e) => e.target === e.currentTarget && onClose()}
    >
      <div
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        className={`erp-card flex max-h-[90vh] w-full flex-col shadow-2xl outline-none ${WIDTHS[size]}${accent ? ACCENTS[accent] : ''}`}
      >
        <div className="flex items-center justify-between gap-4 border-b border-slate-200 px-6 py-4">
          <h3 id={titleId} className="text-lg font-black text-slate-900">
            {title}
          </h3>
          <button
            type="button"
            onClick={onClose}
            data-modal-close="true"
            className="cursor-pointer rounded-lg p-1.5 text-slate-400 hover:bg-slate-100 hover:text-slate-700"
            aria-label="إغلاق"
          >
            <CloseIcon />
          </button>
        </div>
        <div className="overflow-y-auto px-6 py-5">{children}</div>
      </div>
    </div>
  );
}

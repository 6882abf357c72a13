import { createElement, isValidElement, type ElementType, type ReactNode } from 'react';

export interface PageHeaderProps {
  title: string;
  subtitle?: string;
  actionLabel?: string;
  /** An element (`<PlusIcon />`) or an icon component (`PlusIcon`). */
  actionIcon?: ReactNode | ElementType;
  onAction?: () => void;
  /** The action's hint on hover (its keyboard shortcut, say). */
  actionTitle?: string;
  /** The action's keyboard shortcut as `aria-keyshortcuts` names it ("Alt+N"). */
  actionShortcut?: string;
  children?: ReactNode;
}

function renderIcon(icon: PageHeaderProps['actionIcon']): ReactNode {
  if (icon === null || icon === undefined || typeof icon === 'boolean') return null;
  if (typeof icon === 'string' || typeof icon === 'number' || isValidElement(icon)) return icon;
  if (typeof icon === 'function' || (typeof icon === 'object' && '$$typeof' in icon)) {
    return createElement(icon as ElementType);
  }
  return icon as ReactNode;
}

/** The card at the top of a screen: breadcrumb, title, subtitle, extra controls and the main action. */
export function PageHeader({ title, subtitle, actionLabel, actionIcon, onAction, actionTitle, actionShortcut, children }: PageHeaderProps) {
  return (
    <div className="erp-card flex flex-col gap-4 p-6 md:flex-row md:items-center md:justify-between">
      <div className="min-w-0">
        {/* The frame's header carries the breadcrumb landmark; this is its echo, so no second one. */}
        <p className="mb-1 flex items-center gap-1.5 text-xs font-semibold text-slate-500">
          <span>الرئيسية</span>
          <span aria-hidden="true">/</span>
          <span className="text-blue-700">{title}</span>
        </p>
        <h2 className="text-xl font-black text-slate-900">{title}</h2>
        {subtitle && <p className="mt-1 text-sm text-slate-500">{subtitle}</p>}
      </div>
      <div className="flex flex-wrap items-center gap-3">
        {children}
        {actionLabel && onAction && (
          <button type="button" className="btn-primary" onClick={onAction} title={actionTitle} aria-keyshortcuts={actionShortcut}>
            {renderIcon(actionIcon)}
            <span>{actionLabel}</span>
          </button>
        )}
      </div>
    </div>
  );
}

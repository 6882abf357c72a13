import { EmptyCard, formatPiastres } from '../../core/ui';
import { isActiveProduct } from './catalogue';
import { DEFAULT_SALE_UNIT, PRODUCTS_TABLE, TEXT } from './labels';
import type { Product } from './types';

export interface ProductsTabProps {
  products: Product[];
  onEdit: (product: Product) => void;
  onSwitch: (product: Product) => void;
  onDelete: (product: Product) => void;
}

/** The products sold, each with its workflow, unit, price, state and the buttons that change it. */
export function ProductsTab({ products, onEdit, onSwitch, onDelete }: ProductsTabProps) {
  if (products.length === 0) return <EmptyCard text={TEXT.noProducts} />;
  return (
    <div className="erp-card overflow-x-auto" tabIndex={0} role="region" aria-label={PRODUCTS_TABLE.region}>
      <table className="qimo-table">
        <thead>
          <tr>
            {PRODUCTS_TABLE.headers.map((header) => (
              <th key={header}>{header}</th>
            ))}
            <th className="!text-center">{PRODUCTS_TABLE.actionsHeader}</th>
          </tr>
        </thead>
        <tbody>
          {products.map((item) => (
            <ProductRow key={item.id} item={item} onEdit={onEdit} onSwitch={onSwitch} onDelete={onDelete} />
          ))}
        </tbody>
      </table>
    </div>
  );
}

function ProductRow({ item, onEdit, onSwitch, onDelete }: Omit<ProductsTabProps, 'products'> & { item: Product }) {
  const active = isActiveProduct(item);
  return (
    <tr className={active ? undefined : 'bg-slate-50 opacity-60'} data-active={active ? 'true' : 'false'}>
      <td className="font-bold">
        {item.name}
        {item.code && (
          <span className="mr-2 inline-block whitespace-nowrap rounded bg-slate-100 px-1.5 py-0.5 font-mono text-xs font-normal text-slate-700">
            ({item.code})
          </span>
        )}
      </td>
      <td>
        {item.workflow_name ? (
          <span className="inline-block rounded-md border border-indigo-200 bg-indigo-50 px-2 py-0.5 text-xs font-bold text-indigo-700">
            {`⚙ ${item.workflow_name}`}
          </span>
        ) : (
          <span className="text-xs text-slate-600">{TEXT.noWorkflow}</span>
        )}
      </td>
      <td>{item.default_unit || DEFAULT_SALE_UNIT}</td>
      <td className="whitespace-nowrap">
        {typeof item.default_price_piastres === 'number' ? formatPiastres(item.default_price_piastres) : '—'}
      </td>
      <td>
        {active ? (
          <span className="badge badge-success">{PRODUCTS_TABLE.active}</span>
        ) : (
          <span className="badge badge-danger">{PRODUCTS_TABLE.inactive}</span>
        )}
      </td>
      <td>
        <div className="flex flex-wrap items-center justify-center gap-2">
          <ActionButton tone="slate" onClick={() => onEdit(item)} label={PRODUCTS_TABLE.edit} />
          {active ? (
            <ActionButton tone="amber" onClick={() => onSwitch(item)} label={PRODUCTS_TABLE.switchOff} />
          ) : (
            <ActionButton tone="emerald" onClick={() => onSwitch(item)} label={PRODUCTS_TABLE.switchOn} />
          )}
          <ActionButton tone="rose" onClick={() => onDelete(item)} label={PRODUCTS_TABLE.remove} />
        </div>
      </td>
    </tr>
  );
}

const ACTION_TONES = {
  slate: 'border-slate-200 bg-white text-slate-700 hover:bg-slate-50',
  amber: 'border-amber-200 bg-amber-50 text-amber-700 hover:bg-amber-100',
  emerald: 'border-emerald-200 bg-emerald-50 text-emerald-700 hover:bg-emerald-100',
  rose: 'border-rose-200 bg-rose-50 text-rose-700 hover:bg-rose-100',
} as const;

function ActionButton({ tone, onClick, label }: { tone: keyof typeof ACTION_TONES; onClick: () => void; label: string }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className={`cursor-pointer whitespace-nowrap rounded-lg border px-2.5 py-1 text-xs font-bold ${ACTION_TONES[tone]}`}
    >
      {label}
    </button>
  );
}

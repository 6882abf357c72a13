import { EmptyCard, formatPiastres, formatThousandths, materialUnitLabel } from '../../core/ui';
import { isLowStock } from './catalogue';
import { MATERIALS_TABLE, TEXT } from './labels';
import type { Material } from './types';

/** The raw materials with their stock; a row at or below its alert threshold is flagged low. */
export function MaterialsTab({ materials }: { materials: Material[] }) {
  if (materials.length === 0) return <EmptyCard text={TEXT.noMaterials} />;
  return (
    <div className="erp-card overflow-x-auto" tabIndex={0} role="region" aria-label={MATERIALS_TABLE.region}>
      <table className="qimo-table">
        <thead>
          <tr>
            {MATERIALS_TABLE.headers.map((header) => (
              <th key={header}>{header}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {materials.map((item) => (
            <MaterialRow key={item.id} item={item} />
          ))}
        </tbody>
      </table>
    </div>
  );
}

function MaterialRow({ item }: { item: Material }) {
  const low = isLowStock(item);
  const unit = materialUnitLabel(item.unit_of_measure);
  return (
    <tr className={low ? 'bg-amber-50/70' : undefined} data-low-stock={low ? 'true' : undefined}>
      <td className="font-bold">{item.name}</td>
      <td>{item.category_name || TEXT.defaultCategory}</td>
      <td>{unit}</td>
      <td className="font-mono">{`${formatThousandths(item.current_quantity_scaled)} ${unit}`}</td>
      <td className="font-bold text-emerald-600">{formatPiastres(item.latest_purchase_price_piastres)}</td>
      <td className="font-mono">{formatThousandths(item.minimum_stock_threshold_scaled)}</td>
      <td>
        {low ? (
          <span className="badge badge-warning">{MATERIALS_TABLE.low}</span>
        ) : (
          <span className="badge badge-success">{MATERIALS_TABLE.inStock}</span>
        )}
      </td>
    </tr>
  );
}

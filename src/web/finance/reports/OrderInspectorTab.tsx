import { EmptyList, FormError, formatThousandths, materialUnitLabel } from '../../core/ui';
import { INSPECTOR_TEXT } from './labels';
import { Figure } from './ReportParts';
import type { OrderChoice, OrderProfitability } from './types';

export interface OrderInspectorTabProps {
  orders: OrderChoice[];
  /** Kept by the screen: the pick and its figures outlast a tab switch. */
  chosenOrder: string;
  profitability: OrderProfitability | null;
  /** Why the last pick brought no figures; empty when it did. */
  failure: string;
  onInspect: (orderId: string) => void;
}

/** The order inspector: pick an order to see its revenue, its costs and its gross profit. */
export function OrderInspectorTab({ orders, chosenOrder, profitability, failure, onInspect }: OrderInspectorTabProps) {
  return (
    <div className="flex flex-col gap-5">
      <div className="flex flex-col gap-3 md:flex-row md:items-center md:justify-between">
        <h3 className="text-base font-black text-slate-900">{INSPECTOR_TEXT.heading}</h3>
        <select
          className="form-input md:max-w-md"
          aria-label={INSPECTOR_TEXT.order}
          value={chosenOrder}
          onChange={(e) => onInspect(e.target.value)}
        >
          <option value="">{INSPECTOR_TEXT.noChoice}</option>
          {orders.map((order) => (
            <option key={order.id} value={String(order.id)}>
              {INSPECTOR_TEXT.choice(order.order_number, order.customer_name)}
            </option>
          ))}
        </select>
      </div>
      <FormError message={failure} />
      {profitability ? (
        <div className="flex flex-col gap-4">
          <div className="flex flex-wrap items-baseline gap-3">
            <h4 className="text-lg font-black text-slate-900">
              <bdi dir="ltr">{profitability.orderNumber}</bdi>
            </h4>
            <span className="text-xs text-slate-500">
              {INSPECTOR_TEXT.orderIdLabel}
              <bdi dir="ltr">{String(profitability.orderId)}</bdi>
            </span>
          </div>
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-4">
            <Figure label={INSPECTOR_TEXT.revenue} value={profitability.revenueEgp} tone="text-slate-900" />
            <Figure label={INSPECTOR_TEXT.materialCost} value={profitability.materialCostEgp} tone="text-amber-700" />
            <Figure label={INSPECTOR_TEXT.externalCost} value={profitability.externalServiceCostEgp} tone="text-amber-700" />
            <Figure label={INSPECTOR_TEXT.grossProfit} value={profitability.grossProfitEgp} tone="text-emerald-700" />
          </div>
          {(profitability.materials?.length ?? 0) > 0 && (
            <table className="qimo-table" aria-label={INSPECTOR_TEXT.materialsHeading}>
              <thead>
                <tr>
                  <th>{INSPECTOR_TEXT.materialName}</th>
                  <th>{INSPECTOR_TEXT.materialQuantity}</th>
                  <th>{INSPECTOR_TEXT.materialCostColumn}</th>
                </tr>
              </thead>
              <tbody>
                {profitability.materials?.map((row) => (
                  <tr key={row.materialName}>
                    <td className="font-bold">{row.materialName}</td>
                    <td>
                      <bdi dir="ltr">{formatThousandths(row.quantityScaled)}</bdi> {materialUnitLabel(row.unit)}
                    </td>
                    <td className="font-bold text-amber-700">{row.costEgp}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </div>
      ) : (
        <EmptyList text={INSPECTOR_TEXT.empty} />
      )}
    </div>
  );
}

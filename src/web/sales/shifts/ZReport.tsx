import { formatDateTime, formatPiastres } from '../../core/ui';
import { PrintRows, PrintSheet, type PrintLayout } from '../../core/print';
import { METHOD_LABELS, METHOD_ORDER, Z_TEXT } from './labels';
import type { CashShift } from './types';

// The word carries the sign: "عجز 10.00 جم" reads right in a right-to-left line, where a minus would wander.
function differenceLabel(shift: CashShift): string {
  const amount =
    typeof shift.differencePiastres === 'number' ? formatPiastres(Math.abs(shift.differencePiastres)) : (shift.differenceEgp ?? '');
  if (shift.differenceKind === 'SHORT') return `${Z_TEXT.short} ${amount}`;
  if (shift.differenceKind === 'OVER') return `${Z_TEXT.over} ${amount}`;
  return `${Z_TEXT.balanced} ${amount}`;
}

function methodsOf(shift: CashShift): string[] {
  const known = METHOD_ORDER.filter((method) => shift.byMethod?.[method]);
  const other = Object.keys(shift.byMethod ?? {}).filter((method) => !(METHOD_ORDER as readonly string[]).includes(method));
  return [...known, ...other];
}

/** The shift's Z report: the drawer's count against what it should hold, and what moved by each method. */
export function ZReportBody({ shift, layout }: { shift: CashShift; layout: PrintLayout }) {
  return (
    <>
      <header className="text-center">
        <p className="text-base font-black">{Z_TEXT.title}</p>
        <p className="font-bold">
          {Z_TEXT.shift} {shift.number}
        </p>
      </header>
      <div className="qimo-print-rule" />
      <PrintRows
        rows={[
          [Z_TEXT.cashier, shift.userName],
          [Z_TEXT.openedAt, formatDateTime(shift.openedAt)],
          [Z_TEXT.closedAt, shift.closedAt ? formatDateTime(shift.closedAt) : Z_TEXT.stillOpen],
        ]}
      />
      <div className="qimo-print-rule" />
      <PrintRows
        rows={[
          [Z_TEXT.opening, shift.openingCashEgp],
          [Z_TEXT.expected, shift.expectedCashEgp],
          ...(shift.countedCashEgp ? ([[Z_TEXT.counted, shift.countedCashEgp]] as const) : []),
          ...(shift.differenceEgp ? ([[Z_TEXT.difference, differenceLabel(shift)]] as const) : []),
        ]}
      />
      <div className="qimo-print-rule" />
      <p className="mb-1 font-black">{Z_TEXT.byMethod}</p>
      <table>
        <thead>
          <tr>
            {(layout === 'thermal' ? [Z_TEXT.methodColumns[0], Z_TEXT.methodColumns[3]] : Z_TEXT.methodColumns).map((column) => (
              <th key={column}>{column}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {methodsOf(shift).map((method) => {
            const totals = shift.byMethod[method]!;
            const label = `${METHOD_LABELS[method] ?? method}${totals.countsInDrawer ? '' : ' *'}`;
            return (
              <tr key={method}>
                <td>{label}</td>
                {layout !== 'thermal' && <td className="whitespace-nowrap">{totals.inEgp}</td>}
                {layout !== 'thermal' && <td className="whitespace-nowrap">{totals.outEgp}</td>}
                <td className="font-bold whitespace-nowrap">{totals.netEgp}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <p className="mt-1 text-[10px] text-slate-500">{Z_TEXT.apart}</p>
      <div className="qimo-print-rule" />
      <PrintRows
        rows={[
          [Z_TEXT.ordersCount, String(shift.ordersCount)],
          [Z_TEXT.collections, shift.collectionsEgp],
          [Z_TEXT.refunds, shift.refundsEgp],
          [Z_TEXT.expenses, shift.expensesEgp],
          ...(shift.withdrawalsEgp ? ([[Z_TEXT.withdrawals, shift.withdrawalsEgp]] as const) : []),
          ...(shift.additionsEgp ? ([[Z_TEXT.additions, shift.additionsEgp]] as const) : []),
        ]}
      />
      {shift.note && (
        <>
          <div className="qimo-print-rule" />
          <p>
            <span className="font-bold">{Z_TEXT.note}: </span>
            {shift.note}
          </p>
        </>
      )}
    </>
  );
}

export function ZReport({ shift, onClose }: { shift: CashShift; onClose: () => void }) {
  return (
    <PrintSheet
      title={Z_TEXT.title}
      onClose={onClose}
      initialLayout="thermal"
      render={(layout) => <ZReportBody shift={shift} layout={layout} />}
    />
  );
}

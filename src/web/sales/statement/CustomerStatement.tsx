import { useEffect, useState } from 'react';
import { PrintRows, PrintSheet, type PrintLayout } from '../../core/print';
import { PeriodFields, formatDateNumeric } from '../../core/ui';
import { readStatement } from './statementApi';
import { KIND_LABELS, STATEMENT_COLUMNS, STATEMENT_TEXT } from './labels';
import type { Statement } from './types';

function StatementBody({ statement, layout }: { statement: Statement; layout: PrintLayout }) {
  const thermal = layout === 'thermal';
  return (
    <>
      <header className="text-center">
        <p className="text-base font-black">{STATEMENT_TEXT.title}</p>
      </header>
      <div className="qimo-print-rule" />
      <PrintRows
        rows={[
          [STATEMENT_TEXT.customer, statement.customerName],
          [STATEMENT_TEXT.phone, statement.customerPhone],
          [STATEMENT_TEXT.period, `${statement.dateFrom ?? STATEMENT_TEXT.fromStart} — ${statement.dateTo ?? STATEMENT_TEXT.untilToday}`],
          [STATEMENT_TEXT.opening, statement.openingBalanceEgp],
        ]}
      />
      <div className="qimo-print-rule" />
      {statement.lines.length === 0 ? (
        <p className="text-center">{STATEMENT_TEXT.empty}</p>
      ) : thermal ? (
        <ul className="space-y-1.5">
          {statement.lines.map((line, index) => (
            <li key={index}>
              <p className="flex justify-between gap-2 font-bold">
                <span>
                  {KIND_LABELS[line.kind] ?? line.kind} {line.reference}
                </span>
                <span>{formatDateNumeric(line.date)}</span>
              </p>
              <p className="flex justify-between gap-2">
                <span>{line.debitPiastres ? `+${line.debitEgp}` : `-${line.creditEgp}`}</span>
                <span className="font-bold">{line.balanceEgp}</span>
              </p>
            </li>
          ))}
        </ul>
      ) : (
        <table>
          <thead>
            <tr>
              {STATEMENT_COLUMNS.map((column) => (
                <th key={column}>{column}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {statement.lines.map((line, index) => (
              <tr key={index}>
                <td className="whitespace-nowrap">{formatDateNumeric(line.date)}</td>
                <td>{KIND_LABELS[line.kind] ?? line.kind}</td>
                <td className="font-mono">{line.reference}</td>
                <td className="whitespace-nowrap">{line.debitPiastres ? line.debitEgp : ''}</td>
                <td className="whitespace-nowrap">{line.creditPiastres ? line.creditEgp : ''}</td>
                <td className="font-bold whitespace-nowrap">{line.balanceEgp}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <div className="qimo-print-rule" />
      <PrintRows
        rows={[
          [`${STATEMENT_TEXT.totals} — ${STATEMENT_COLUMNS[3]}`, statement.totalDebitEgp],
          [`${STATEMENT_TEXT.totals} — ${STATEMENT_COLUMNS[4]}`, statement.totalCreditEgp],
          [STATEMENT_TEXT.closing, statement.closingBalanceEgp],
        ]}
      />
    </>
  );
}

/** A customer's printable statement for a period (all of it by default). */
export function CustomerStatement({ customerId, token, onClose }: { customerId: string; token: string; onClose: () => void }) {
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [statement, setStatement] = useState<Statement | null>(null);
  const [failure, setFailure] = useState('');

  useEffect(() => {
    let current = true;
    setStatement(null);
    setFailure('');
    void readStatement(token, customerId, from, to).then((answer) => {
      if (!current) return;
      if (answer.kind === 'ok' && answer.data) setStatement(answer.data);
      else if (answer.kind === 'refused') setFailure(answer.message || STATEMENT_TEXT.loadFailed);
      else setFailure(answer.kind === 'ok' ? STATEMENT_TEXT.loadFailed : STATEMENT_TEXT.connection);
    });
    return () => {
      current = false;
    };
  }, [customerId, token, from, to]);

  const period = <PeriodFields from={from} to={to} onFromChange={setFrom} onToChange={setTo} />;
  return (
    <PrintSheet
      title={STATEMENT_TEXT.title}
      onClose={onClose}
      failure={failure}
      actions={period}
      render={(layout) => (statement ? <StatementBody statement={statement} layout={layout} /> : null)}
    />
  );
}

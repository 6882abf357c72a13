import { useEffect, useState } from 'react';
import { LoadingCard, Modal, TableRegion, formatDateTime } from '../../core/ui';
import { readShifts } from './shiftsApi';
import { SHIFT_TEXT, Z_TEXT } from './labels';
import type { CashShift } from './types';

const COLUMNS = ['الوردية', Z_TEXT.cashier, Z_TEXT.openedAt, Z_TEXT.closedAt, Z_TEXT.expected, Z_TEXT.counted, Z_TEXT.difference, ''];

const DIFFERENCE_TONE: Readonly<Record<string, string>> = {
  SHORT: 'font-bold text-rose-700',
  OVER: 'font-bold text-emerald-700',
};

/** Managers' list of shifts, newest first, each with its Z report. */
export function PastShiftsDialog({
  token,
  open,
  onClose,
  onReport,
}: {
  token: string;
  open: boolean;
  onClose: () => void;
  onReport: (shift: CashShift) => void;
}) {
  const [shifts, setShifts] = useState<CashShift[] | null>(null);
  const [failure, setFailure] = useState('');
  useEffect(() => {
    if (!open) return undefined;
    let current = true;
    setShifts(null);
    setFailure('');
    void readShifts(token).then((answer) => {
      if (!current) return;
      if (answer.kind === 'ok') setShifts(answer.data?.items ?? []);
      else setFailure(answer.kind === 'refused' ? answer.message || SHIFT_TEXT.loadFailed : SHIFT_TEXT.connection);
    });
    return () => {
      current = false;
    };
  }, [open, token]);

  return (
    <Modal open={open} title={SHIFT_TEXT.pastTitle} onClose={onClose} size="2xl">
      {failure ? (
        <p role="alert" className="text-sm font-bold text-rose-700">
          ⚠ {failure}
        </p>
      ) : !shifts ? (
        <LoadingCard text={SHIFT_TEXT.loadingPast} />
      ) : (
        <TableRegion label={SHIFT_TEXT.pastTitle} columns={COLUMNS} empty={SHIFT_TEXT.noPast} rowCount={shifts.length}>
          {shifts.map((shift) => (
            <tr key={shift.id}>
              <td className="font-mono">{shift.number}</td>
              <td>{shift.userName}</td>
              <td>{formatDateTime(shift.openedAt)}</td>
              <td>{shift.closedAt ? formatDateTime(shift.closedAt) : Z_TEXT.stillOpen}</td>
              <td>{shift.expectedCashEgp}</td>
              <td>{shift.countedCashEgp ?? '—'}</td>
              <td className={DIFFERENCE_TONE[shift.differenceKind ?? 'NONE'] ?? ''}>{shift.differenceEgp ?? '—'}</td>
              <td>
                <button type="button" className="btn-secondary" onClick={() => onReport(shift)}>
                  {SHIFT_TEXT.reprint}
                </button>
              </td>
            </tr>
          ))}
        </TableRegion>
      )}
    </Modal>
  );
}

import { useState } from 'react';
import { TEXT } from './labels';

// Remembered per device: a workshop PC keeps the worker's choice across restarts.
export const HIDE_FINISHED_KEY = 'qimo_board_hide_finished';

function readChoice(): boolean {
  try {
    return globalThis.localStorage?.getItem(HIDE_FINISHED_KEY) === '1';
  } catch {
    return false;
  }
}

/** Whether finished jobs are hidden from the board, and the way to change it. */
export function useHideFinished(): [boolean, (hide: boolean) => void] {
  const [hide, setHide] = useState(readChoice);
  function change(next: boolean) {
    setHide(next);
    try {
      globalThis.localStorage?.setItem(HIDE_FINISHED_KEY, next ? '1' : '0');
    } catch {
      // Storage refused (full, private mode): the choice holds for this visit.
    }
  }
  return [hide, change];
}

export function FinishedToggle({
  checked,
  onChange,
  hiddenCount,
}: {
  checked: boolean;
  onChange: (hide: boolean) => void;
  hiddenCount: number;
}) {
  return (
    <label className="flex cursor-pointer items-center gap-2 rounded-lg border border-slate-200 bg-slate-50 px-3 py-2 text-sm font-bold text-slate-700">
      <input type="checkbox" className="h-4 w-4 accent-blue-600" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      {TEXT.hideFinished}
      {checked && hiddenCount > 0 && <span className="text-xs text-slate-600">{TEXT.hiddenCount(hiddenCount)}</span>}
    </label>
  );
}

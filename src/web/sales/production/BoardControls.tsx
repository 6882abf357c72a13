import { useState } from 'react';
import { TEXT } from './labels';

// Remembered per device: a workshop PC keeps its layout across restarts.
export const COMPACT_KEY = 'qimo_board_compact';

function readCompact(): boolean {
  try {
    return globalThis.localStorage?.getItem(COMPACT_KEY) !== '0';
  } catch {
    return true;
  }
}

/** Whether the board shows its compact cards (the default), and the way to change it. */
export function useCompactBoard(): [boolean, (compact: boolean) => void] {
  const [compact, setCompact] = useState(readCompact);
  function change(next: boolean) {
    setCompact(next);
    try {
      globalThis.localStorage?.setItem(COMPACT_KEY, next ? '1' : '0');
    } catch {
      // Storage refused: the choice holds for this visit.
    }
  }
  return [compact, change];
}

const CHIP =
  'flex cursor-pointer items-center gap-2 rounded-lg border border-slate-200 bg-slate-50 px-3 py-1.5 text-sm font-bold text-slate-700';

export function CheckChip({
  label,
  checked,
  onChange,
  extra,
}: {
  label: string;
  checked: boolean;
  onChange: (next: boolean) => void;
  extra?: string;
}) {
  return (
    <label className={CHIP}>
      <input type="checkbox" className="h-4 w-4 accent-blue-600" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      {label}
      {extra && <span className="text-xs text-slate-600">{extra}</span>}
    </label>
  );
}

export function StepFilter({ names, value, onChange }: { names: readonly string[]; value: string; onChange: (name: string) => void }) {
  return (
    <label className={CHIP}>
      {TEXT.stepFilter}
      <select
        className="rounded-md border border-slate-300 bg-white px-2 py-0.5 text-sm"
        value={value}
        onChange={(event) => onChange(event.target.value)}
      >
        <option value="">{TEXT.allSteps}</option>
        {names.map((name) => (
          <option key={name} value={name}>
            {name}
          </option>
        ))}
        {value && !names.includes(value) && <option value={value}>{value}</option>}
      </select>
    </label>
  );
}

import { useEffect, useState } from 'react';
import type { SignedInUser } from '../../core/auth';
import { Field } from '../../core/ui';
import { defaultDrawer, SAFE, type OpenDrawer } from './drawers';
import { readOpenDrawers } from './shiftsApi';
import { DRAWER_TEXT } from './labels';

export interface DrawerSelectProps {
  id: string;
  token: string;
  user: SignedInUser | null;
  /** Only cash goes through a drawer; other methods show nothing. */
  method: string;
  value: string;
  onChange: (drawer: string) => void;
  /** Offers the shop's safe too (the treasury's forms: capital, the owner's money). */
  allowSafe?: boolean;
}

/**
 * "درج الوردية": names the open shift whose drawer cash is paid from or into,
 * starting from the user's own shift, else the only open one. Nothing shows
 * when no shift is open (the shop works without shifts) or for other methods.
 */
export function DrawerSelect({ id, token, user, method, value, onChange, allowSafe = false }: DrawerSelectProps) {
  const [open, setOpen] = useState<OpenDrawer[]>([]);
  const userId = typeof user?.id === 'string' ? user.id : null;

  useEffect(() => {
    if (method !== 'CASH') return;
    let current = true;
    void readOpenDrawers(token).then((answer) => {
      if (!current || answer.kind !== 'ok') return;
      const items = answer.data?.items ?? [];
      setOpen(items);
      if (value !== SAFE && !items.some((drawer) => drawer.id === value)) onChange(defaultDrawer(items, userId));
    });
    return () => {
      current = false;
    };
    // Read again when the method turns to cash; the chosen value is the form's.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [token, method, userId]);

  if (method !== 'CASH' || open.length === 0) return null;
  return (
    <Field label={DRAWER_TEXT.label} htmlFor={id} hint={open.length > 1 ? DRAWER_TEXT.hint : undefined}>
      <select id={id} className="form-input" required value={value} onChange={(e) => onChange(e.target.value)}>
        {!value && <option value="">{DRAWER_TEXT.choose}</option>}
        {open.map((drawer) => (
          <option key={drawer.id} value={drawer.id}>
            {DRAWER_TEXT.option(drawer.number, drawer.userName, drawer.userId === userId)}
          </option>
        ))}
        {allowSafe && <option value={SAFE}>{DRAWER_TEXT.safe}</option>}
      </select>
    </Field>
  );
}

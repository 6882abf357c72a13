import { useEffect, useRef, useState } from 'react';
import { runManualUpdateCheck, type UpdateProgressEvent } from '../../core/shell';
import { UPDATES_TEXT } from './labels';

/**
 * The manual update check: its last progress event and whether it still runs. It lives with
 * the screen, not the tab, so a tab switch neither loses the panel nor lets a second check start.
 */
export function useUpdateCheck() {
  const [status, setStatus] = useState<UpdateProgressEvent | null>(null);
  const [checking, setChecking] = useState(false);
  const checkingRef = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  async function check() {
    if (checkingRef.current) return;
    checkingRef.current = true;
    setChecking(true);
    setStatus({ type: 'CHECKING', message: UPDATES_TEXT.contacting });
    await runManualUpdateCheck((event) => {
      // The check runs on after the screen is left; its events are then no longer shown.
      if (!mounted.current) return;
      setStatus(event);
      if (event.type === 'UP_TO_DATE' || event.type === 'ERROR' || event.type === 'INSTALLED') {
        checkingRef.current = false;
        setChecking(false);
      }
    });
  }

  return { status, checking, check };
}

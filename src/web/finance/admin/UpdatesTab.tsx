import { useEffect, useState } from 'react';
import { APP_VERSION, UPDATE_ENDPOINT, type UpdateProgressEvent } from '../../core/shell';
import { BusyLabel, formatDateTime } from '../../core/ui';
import { UPDATES_TEXT as TEXT } from './labels';
import { UpdatePanel } from './UpdatePanel';

// When this device last finished a check (kept so the owner sees it on the next visit).
export const LAST_UPDATE_CHECK_KEY = 'qimo_last_update_check';

export interface UpdatesTabProps {
  /** The manual check's last progress event; null before the first check. */
  status: UpdateProgressEvent | null;
  checking: boolean;
  onCheck: () => void;
}

function readLastCheck(): string | null {
  try {
    return globalThis.localStorage?.getItem(LAST_UPDATE_CHECK_KEY) ?? null;
  } catch {
    return null;
  }
}

/** The updates tab in the shop owner's words: the version, the last check, "تحقق الآن", what an install does; keys under "تفاصيل تقنية". */
export function UpdatesTab({ status, checking, onCheck }: UpdatesTabProps) {
  const [lastCheck, setLastCheck] = useState(readLastCheck);

  useEffect(() => {
    if (!status || (status.type !== 'UP_TO_DATE' && status.type !== 'INSTALLED' && status.type !== 'ERROR')) return;
    const now = new Date().toISOString();
    setLastCheck(now);
    try {
      globalThis.localStorage?.setItem(LAST_UPDATE_CHECK_KEY, now);
    } catch {
      // Shown for this visit only.
    }
  }, [status]);

  return (
    <div className="flex flex-col gap-5">
      <div className="flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
        <div>
          <h3 className="flex items-center gap-2 text-base font-black text-slate-900">
            <span>{TEXT.heading}</span>
            <span className="badge badge-info" dir="ltr">
              {TEXT.version(APP_VERSION)}
            </span>
          </h3>
          <p className="mt-1 text-sm text-slate-600">{TEXT.intro}</p>
        </div>
        <button type="button" className="btn-primary" disabled={checking} onClick={onCheck}>
          <BusyLabel busy={checking} busyText={TEXT.checking}>
            <span aria-hidden="true">{TEXT.checkSign}</span>
            <span>{TEXT.check}</span>
          </BusyLabel>
        </button>
      </div>
      {status && <UpdatePanel event={status} />}
      <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
        <InfoTile label={TEXT.installedLabel} value={TEXT.installed(APP_VERSION)} />
        <InfoTile label={TEXT.lastCheckLabel} value={lastCheck ? formatDateTime(lastCheck) : TEXT.neverChecked} />
        <InfoTile label={TEXT.installLabel} value={TEXT.install} />
      </div>
      <details className="rounded-xl border border-slate-200 bg-white p-4" data-testid="update-technical">
        <summary className="cursor-pointer text-sm font-bold text-slate-700">{TEXT.technical}</summary>
        <div className="mt-3 grid grid-cols-1 gap-4 md:grid-cols-2">
          <InfoTile label={TEXT.serverLabel} value={UPDATE_ENDPOINT} ltr />
          <InfoTile label={TEXT.keyLabel} value={TEXT.key} />
        </div>
      </details>
    </div>
  );
}

function InfoTile({ label, value, ltr = false }: { label: string; value: string; ltr?: boolean }) {
  return (
    <div className="rounded-xl border border-slate-200 bg-slate-50 p-4">
      <p className="text-xs font-bold text-slate-600">{label}</p>
      <p className={`mt-1 text-sm font-bold text-slate-800 ${ltr ? 'break-all' : ''}`} dir={ltr ? 'ltr' : undefined}>
        {value}
      </p>
    </div>
  );
}

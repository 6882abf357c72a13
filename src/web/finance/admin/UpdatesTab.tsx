import { APP_VERSION, UPDATE_ENDPOINT, type UpdateProgressEvent } from '../../core/shell';
import { BusyLabel } from '../../core/ui';
import { UPDATES_TEXT as TEXT } from './labels';
import { UpdatePanel } from './UpdatePanel';

export interface UpdatesTabProps {
  /** The manual check's last progress event; null before the first check. */
  status: UpdateProgressEvent | null;
  checking: boolean;
  onCheck: () => void;
}

/** The updates tab: the installed version, the manual check and its progress. */
export function UpdatesTab({ status, checking, onCheck }: UpdatesTabProps) {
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
          <p className="mt-1 text-sm text-slate-500">
            {TEXT.server}(<span dir="ltr">{UPDATE_ENDPOINT}</span>)
          </p>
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
        <InfoTile label={TEXT.serverLabel} value={UPDATE_ENDPOINT} ltr />
        <InfoTile label={TEXT.keyLabel} value={TEXT.key} />
      </div>
    </div>
  );
}

function InfoTile({ label, value, ltr = false }: { label: string; value: string; ltr?: boolean }) {
  return (
    <div className="rounded-xl border border-slate-200 bg-slate-50 p-4">
      <p className="text-xs font-bold text-slate-500">{label}</p>
      <p className="mt-1 text-sm font-bold break-all text-slate-800" dir={ltr ? 'ltr' : undefined}>
        {value}
      </p>
    </div>
  );
}

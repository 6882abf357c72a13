import { useId, useState, type FormEvent } from 'react';
import { BusyLabel, ErrorLine, Field } from '../../core/ui';
import { failureMessage, saveBackupFolder } from './backupsApi';
import { FOLDER_TEXT } from './backupTexts';

export interface BackupFolderFormProps {
  token: string;
  directory: string;
  fixed: boolean;
  /** The folder was saved: the list is read again from there. */
  onSaved: (notice: string) => void;
}

/** The folder the copies go to; the service checks it can write there before keeping it. */
export function BackupFolderForm({ token, directory, fixed, onSaved }: BackupFolderFormProps) {
  const id = useId();
  const [value, setValue] = useState(directory);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState('');

  if (fixed)
    return <p className="rounded-lg border border-slate-200 bg-slate-50 p-3 text-sm font-semibold text-slate-700">{FOLDER_TEXT.fixed}</p>;

  async function save(event: FormEvent) {
    event.preventDefault();
    setSaving(true);
    setError('');
    const answer = await saveBackupFolder(token, value.trim());
    setSaving(false);
    if (answer.kind !== 'ok') return setError(failureMessage(answer, { fallback: FOLDER_TEXT.failed }));
    setValue(answer.data.directory);
    onSaved(FOLDER_TEXT.saved(answer.data.directory));
  }

  return (
    <form className="space-y-2" onSubmit={(event) => void save(event)}>
      <Field label={FOLDER_TEXT.label} htmlFor={id} hint={FOLDER_TEXT.hint}>
        <div className="flex flex-wrap gap-2">
          <input
            id={id}
            type="text"
            dir="ltr"
            className="form-input min-w-0 flex-1 text-right font-mono"
            value={value}
            onChange={(event) => setValue(event.target.value)}
          />
          <button type="submit" className="btn-secondary" disabled={saving}>
            <BusyLabel busy={saving} busyText={FOLDER_TEXT.saving}>
              {FOLDER_TEXT.save}
            </BusyLabel>
          </button>
        </div>
      </Field>
      <ErrorLine message={error} />
    </form>
  );
}

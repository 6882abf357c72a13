import { useCallback, useEffect, useState } from 'react';
import { makeBackup, readBackups, type BackupList } from './backupsApi';
import { BusyLabel, Notice, formatDateTime } from '../../core/ui';

// The settings tab "النسخ الاحتياطي": where the embedded database's copies
// are, the last one, the list, and a copy on demand. On a shop's database
// server, copies are the server's job.

export const BACKUP_TEXT = {
  tab: '💾 النسخ الاحتياطي',
  heading: 'النسخ الاحتياطي لقاعدة البيانات',
  intro:
    'تُؤخذ نسخة كاملة متسقة تلقائياً عند أول تشغيل في كل يوم، ويُحتفظ بآخر 14 نسخة يومية و12 نسخة شهرية. يمكنك توجيه المجلد إلى قرص آخر أو فلاشة بالإعداد QIMO_BACKUP_DIR.',
  where: 'مكان النسخ:',
  last: 'آخر نسخة:',
  none: 'لا توجد نسخ بعد',
  now: 'نسخ احتياطي الآن',
  busy: 'جاري النسخ...',
  made: (name: string) => `✓ تم إنشاء النسخة ${name}`,
  columns: ['الملف', 'النوع', 'الحجم', 'الوقت'],
  restore:
    'للاستعادة: أوقف البرنامج ثم شغّل الأمر qimo-backend --restore مع مسار ملف النسخة؛ يُفحص الملف أولاً وتُحفظ البيانات الحالية كنسخة قبل الاستبدال.',
  server:
    'قاعدة البيانات على خادم PostgreSQL الخاص بالمحل: النسخ الاحتياطي والاستعادة من مهام خادم قاعدة البيانات (pg_dump و pg_restore)، وليست من هذا البرنامج. راجع دليل التشغيل.',
  loadFailed: 'تعذر تحميل قائمة النسخ الاحتياطية',
  makeFailed: 'تعذر إنشاء النسخة الاحتياطية',
  connection: 'تعذر الاتصال بالخادم',
} as const;

const KINDS: Readonly<Record<string, string>> = {
  DAILY: 'يومية',
  MONTHLY: 'شهرية',
  MANUAL: 'يدوية',
  BEFORE_RESTORE: 'قبل الاستعادة',
};

function sizeText(bytes: number): string {
  if (bytes >= 1024 * 1024) return `${(bytes / (1024 * 1024)).toFixed(1)} ميجابايت`;
  return `${Math.max(1, Math.round(bytes / 1024))} كيلوبايت`;
}

export function BackupsTab({ token }: { token: string }) {
  const [list, setList] = useState<BackupList | null>(null);
  const [failure, setFailure] = useState('');
  const [notice, setNotice] = useState('');
  const [busy, setBusy] = useState(false);

  const load = useCallback(async () => {
    const answer = await readBackups(token);
    if (answer.kind === 'ok') {
      setList(answer.data);
      setFailure('');
    } else {
      setFailure(answer.kind === 'refused' ? answer.message || BACKUP_TEXT.loadFailed : BACKUP_TEXT.connection);
    }
  }, [token]);

  useEffect(() => {
    void load();
  }, [load]);

  async function backUpNow() {
    setBusy(true);
    setNotice('');
    setFailure('');
    const answer = await makeBackup(token);
    setBusy(false);
    if (answer.kind === 'ok') {
      setNotice(BACKUP_TEXT.made(answer.data.name));
      void load();
    } else {
      setFailure(answer.kind === 'refused' ? answer.message || BACKUP_TEXT.makeFailed : BACKUP_TEXT.connection);
    }
  }

  return (
    <section className="space-y-4" aria-label={BACKUP_TEXT.heading}>
      <h3 className="text-lg font-black text-slate-800">{BACKUP_TEXT.heading}</h3>
      <Notice kind="success" message={notice} onDismiss={() => setNotice('')} />
      <Notice kind="error" message={failure} onDismiss={() => setFailure('')} />
      {list?.serverManaged ? (
        <p className="rounded-lg border border-sky-200 bg-sky-50 p-4 text-sm font-semibold text-sky-900">{BACKUP_TEXT.server}</p>
      ) : list ? (
        <>
          <p className="text-sm text-slate-600">{BACKUP_TEXT.intro}</p>
          <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
            <dt className="font-bold">{BACKUP_TEXT.where}</dt>
            <dd dir="ltr" className="text-right font-mono break-all">
              {list.directory}
            </dd>
            <dt className="font-bold">{BACKUP_TEXT.last}</dt>
            <dd data-testid="last-backup">
              {list.lastBackup ? `${formatDateTime(list.lastBackup.createdAt)} — ${list.lastBackup.name}` : BACKUP_TEXT.none}
            </dd>
          </dl>
          <button type="button" className="btn-primary" disabled={busy} onClick={() => void backUpNow()}>
            <BusyLabel busy={busy} busyText={BACKUP_TEXT.busy}>
              {BACKUP_TEXT.now}
            </BusyLabel>
          </button>
          {list.items.length > 0 && (
            <div className="overflow-x-auto">
              <table className="qimo-table">
                <thead>
                  <tr>
                    {BACKUP_TEXT.columns.map((column) => (
                      <th key={column}>{column}</th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {list.items.map((file) => (
                    <tr key={file.name}>
                      <td dir="ltr" className="text-right font-mono text-xs">
                        {file.name}
                      </td>
                      <td>{KINDS[file.kind] ?? file.kind}</td>
                      <td>{sizeText(file.sizeBytes)}</td>
                      <td>{formatDateTime(file.createdAt)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          )}
          <p className="text-xs text-slate-500">{BACKUP_TEXT.restore}</p>
        </>
      ) : null}
    </section>
  );
}

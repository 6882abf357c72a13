import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { directRequest, type DirectResult } from '../../core/api';
import { APP_VERSION, runManualUpdateCheck, UPDATE_ENDPOINT, type UpdateProgressEvent } from '../../core/shell';
import { BusyLabel, Field, formatDateNumeric, FormError, LoadFailure, LoadingCard, Modal, Notice, PageHeader, TabBar } from '../../core/ui';
import { roleOptions, STEP_EDITOR_ROLES, USER_DIALOG_ROLES, usersListRoleLabel } from './labels';
import {
  createUserBody,
  draftsFor,
  editFormFor,
  EMPTY_USER_FORM,
  isActiveUser,
  passwordBody,
  updateUserBody,
  withNewStep,
  withoutStep,
  workflowBody,
} from './forms';
import type { User, UserForm, Workflow, WorkflowStepDraft } from './types';
import { UpdatePanel } from './UpdatePanel';

type AdminTab = 'users' | 'workflows' | 'updates';
type Dialog = 'add' | 'edit' | 'password' | null;

const TABS: ReadonlyArray<readonly [AdminTab, string]> = [
  ['users', '👥 إدارة حسابات الموظفين'],
  ['workflows', '⚙️ مسارات الإنتاج الديناميكية (Workflows)'],
  ['updates', '🔄 التحديثات والنظام'],
];

const CONNECTION_ERROR = 'حدث خطأ بالاتصال';
const PASSWORD_MISMATCH = 'كلمات المرور غير متطابقة';

/** A write's outcome: null on success, else the error notice's text. */
function writeError(result: DirectResult, fallback: string): string | null {
  if (result.kind === 'ok') return null;
  if (result.kind === 'refused') return result.message ?? fallback;
  return CONNECTION_ERROR;
}

export function AdminView({ token }: { token: string }) {
  const [tab, setTab] = useState<AdminTab>('users');
  const [users, setUsers] = useState<User[]>([]);
  const [workflows, setWorkflows] = useState<Workflow[]>([]);
  const [loading, setLoading] = useState(true);
  const [errorNotice, setErrorNotice] = useState('');
  const [successNotice, setSuccessNotice] = useState('');
  const [loadFailure, setLoadFailure] = useState<DirectResult | null>(null);
  const [loaded, setLoaded] = useState(false);

  const [dialog, setDialog] = useState<Dialog>(null);
  const [selectedUser, setSelectedUser] = useState<User | null>(null);
  const [form, setForm] = useState<UserForm>(EMPTY_USER_FORM);

  const [editorOpen, setEditorOpen] = useState(false);
  const [selectedWorkflow, setSelectedWorkflow] = useState<Workflow | null>(null);
  const [workflowName, setWorkflowName] = useState('');
  const [drafts, setDrafts] = useState<WorkflowStepDraft[]>([]);

  const [updateStatus, setUpdateStatus] = useState<UpdateProgressEvent | null>(null);
  const [checking, setChecking] = useState(false);
  const checkingRef = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const load = useCallback(async () => {
    setLoading(true);
    const [usersAnswer, workflowsAnswer] = await Promise.all([
      directRequest<{ items?: User[] } | null>('/api/v1/users', { token }),
      directRequest<Workflow[] | null>('/api/v1/workflows', { token }),
    ]);
    const failed = [usersAnswer, workflowsAnswer].find(
      (answer) => answer.kind === 'unreachable' || answer.kind === 'not-json' || (answer.kind === 'refused' && answer.status >= 500),
    );
    if (failed) {
      console.error('[AdminView] Load error:', failed.kind === 'unreachable' ? failed.error : failed);
      setLoadFailure(failed);
    } else {
      setLoadFailure(null);
      setLoaded(true);
      if (usersAnswer.kind === 'ok') setUsers(usersAnswer.data?.items ?? []);
      if (workflowsAnswer.kind === 'ok') setWorkflows(workflowsAnswer.data ?? []);
    }
    setLoading(false);
  }, [token]);

  useEffect(() => {
    void load();
  }, [load]);

  const setField = <K extends keyof UserForm>(field: K, value: UserForm[K]) => setForm((current) => ({ ...current, [field]: value }));

  /** Resetting the user form also empties both notices and forgets the selected user. */
  function openUserDialog(kind: Exclude<Dialog, null>, user: User | null, initial: UserForm) {
    setErrorNotice('');
    setSuccessNotice('');
    setSelectedUser(user);
    setForm(initial);
    setDialog(kind);
  }

  function closeUserDialog() {
    setDialog(null);
  }

  async function finishUserWrite(result: DirectResult, fallback: string, success: string) {
    const error = writeError(result, fallback);
    if (error !== null) {
      setErrorNotice(error);
      return;
    }
    setDialog(null);
    setSelectedUser(null);
    setForm(EMPTY_USER_FORM);
    setErrorNotice('');
    setSuccessNotice(success);
    await load();
  }

  async function createUser(event: FormEvent) {
    event.preventDefault();
    if (form.password !== form.passwordConfirm) {
      setErrorNotice(PASSWORD_MISMATCH);
      return;
    }
    setErrorNotice('');
    const result = await directRequest('/api/v1/users', { token, method: 'POST', body: createUserBody(form) });
    await finishUserWrite(result, 'فشل إضافة المستخدم', '✓ تم إضافة المستخدم بنجاح');
  }

  async function updateUser(event: FormEvent) {
    event.preventDefault();
    if (!selectedUser) return;
    setErrorNotice('');
    const path = `/api/v1/users/${encodeURIComponent(String(selectedUser.id))}`;
    const result = await directRequest(path, { token, method: 'PATCH', body: updateUserBody(form) });
    await finishUserWrite(result, 'فشل تعديل المستخدم', '✓ تم تعديل بيانات المستخدم بنجاح');
  }

  async function changePassword(event: FormEvent) {
    event.preventDefault();
    if (!selectedUser) return;
    if (form.password !== form.passwordConfirm) {
      setErrorNotice(PASSWORD_MISMATCH);
      return;
    }
    setErrorNotice('');
    const path = `/api/v1/users/${encodeURIComponent(String(selectedUser.id))}/password`;
    const result = await directRequest(path, { token, method: 'PATCH', body: passwordBody(form) });
    await finishUserWrite(result, 'فشل تغيير كلمة المرور', '✓ تم تغيير كلمة المرور بنجاح');
  }

  function openEditor(workflow: Workflow) {
    setSelectedWorkflow(workflow);
    setWorkflowName(workflow.name ?? '');
    setDrafts(draftsFor(workflow));
    setEditorOpen(true);
  }

  async function saveWorkflow(event: FormEvent) {
    event.preventDefault();
    if (!selectedWorkflow) return;
    setErrorNotice('');
    const path = `/api/v1/workflows/${encodeURIComponent(selectedWorkflow.id)}`;
    const result = await directRequest(path, { token, method: 'PATCH', body: workflowBody(workflowName, drafts) });
    const error = writeError(result, 'فشل حفظ المسار');
    if (error !== null) {
      setErrorNotice(error);
      return;
    }
    setSuccessNotice('✓ تم تحديث مسار التشغيل وخطواته بنجاح');
    setEditorOpen(false);
    await load();
  }

  function updateDraft(index: number, change: Partial<WorkflowStepDraft>) {
    setDrafts((current) => current.map((draft, i) => (i === index ? { ...draft, ...change } : draft)));
  }

  async function checkForUpdates() {
    if (checkingRef.current) return;
    checkingRef.current = true;
    setChecking(true);
    setUpdateStatus({ type: 'CHECKING', message: 'جاري الاتصال بسيرفر التحديثات وتدقيق الإصدار المتاح...' });
    await runManualUpdateCheck((event) => {
      // The check runs on after the screen is left; its events are then no longer shown.
      if (!mounted.current) return;
      setUpdateStatus(event);
      if (event.type === 'UP_TO_DATE' || event.type === 'ERROR' || event.type === 'INSTALLED') {
        checkingRef.current = false;
        setChecking(false);
      }
    });
  }

  if (loading && !loadFailure) return <LoadingCard text="جاري تحميل سجلات الرقابة، المستخدمين، ومسارات الإنتاج..." />;

  const userForm = (withUsername: boolean) => (
    <>
      {withUsername && (
        <Field label="اسم المستخدم (Username) *" htmlFor="user-username">
          <input
            id="user-username"
            className="form-input"
            dir="ltr"
            required
            placeholder="مثال: cashier_ahmed"
            value={form.username}
            onChange={(e) => setField('username', e.target.value)}
          />
        </Field>
      )}
      <Field label="الاسم بالكامل *" htmlFor="user-fullname">
        <input
          id="user-fullname"
          className="form-input"
          required
          placeholder={withUsername ? 'مثال: أحمد محمد' : undefined}
          value={form.fullName}
          onChange={(e) => setField('fullName', e.target.value)}
        />
      </Field>
      <Field label="الدور والصلاحيات *" htmlFor="user-role">
        <select id="user-role" className="form-input" value={form.role} onChange={(e) => setField('role', e.target.value)}>
          {roleOptions(USER_DIALOG_ROLES, form.role).map(([code, label]) => (
            <option key={code} value={code}>
              {label}
            </option>
          ))}
        </select>
      </Field>
    </>
  );

  const passwordFields = (first: string, second: string) => (
    <div className="grid grid-cols-1 gap-4 sm:grid-cols-2">
      <Field label={first} htmlFor="user-password">
        <input
          id="user-password"
          className="form-input"
          type="password"
          autoComplete="new-password"
          required
          value={form.password}
          onChange={(e) => setField('password', e.target.value)}
        />
      </Field>
      <Field label={second} htmlFor="user-password-confirm">
        <input
          id="user-password-confirm"
          className="form-input"
          type="password"
          autoComplete="new-password"
          required
          value={form.passwordConfirm}
          onChange={(e) => setField('passwordConfirm', e.target.value)}
        />
      </Field>
    </div>
  );

  const contactFields = (emailLabel: string, phoneLabel: string) => (
    <>
      <Field label={emailLabel} htmlFor="user-email">
        <input
          id="user-email"
          className="form-input"
          type="email"
          dir="ltr"
          value={form.email}
          onChange={(e) => setField('email', e.target.value)}
        />
      </Field>
      <Field label={phoneLabel} htmlFor="user-phone">
        <input
          id="user-phone"
          className="form-input"
          type="tel"
          dir="ltr"
          value={form.phone}
          onChange={(e) => setField('phone', e.target.value)}
        />
      </Field>
    </>
  );

  // A refusal shows beside the button pressed; behind the dialog nobody would see it.
  const dialogError = <FormError message={errorNotice} />;
  const dialogButtons = (submit: string) => (
    <>
      {dialogError}
      <div className="flex gap-3 pt-2">
        <button type="submit" className="btn-primary flex-1">
          {submit}
        </button>
        <button type="button" className="btn-secondary" onClick={closeUserDialog}>
          إلغاء
        </button>
      </div>
    </>
  );

  return (
    <div className="flex flex-col gap-6">
      <PageHeader
        title="الإعدادات وإدارة المستخدمين والرقابة"
        subtitle="إدارة حسابات الموظفين، الصلاحيات (RBAC)، ومسارات الإنتاج الديناميكية لكل فئة منتج"
      />

      <Notice kind="success" message={successNotice} onDismiss={() => setSuccessNotice('')} />
      <Notice kind="error" message={dialog || editorOpen ? '' : errorNotice} onDismiss={() => setErrorNotice('')} />
      {loadFailure && (
        <LoadFailure title="تعذر تحميل المستخدمين ومسارات الإنتاج" failure={loadFailure} onRetry={() => void load()} compact={loaded} />
      )}

      <div className="erp-card overflow-hidden">
        <div className="px-4">
          <TabBar<AdminTab> tabs={TABS} active={tab} onSelect={setTab} />
        </div>
        <div className="p-6">
          {tab === 'users' && loaded && (
            <div className="flex flex-col gap-4">
              <div className="flex flex-wrap items-center justify-between gap-3">
                <h3 className="text-base font-black text-slate-900">حسابات موظفي الورشة والمستخدمين</h3>
                <button type="button" className="btn-primary" onClick={() => openUserDialog('add', null, EMPTY_USER_FORM)}>
                  <span aria-hidden="true">👤+</span>
                  <span>إضافة مستخدم جديد</span>
                </button>
              </div>
              <div className="overflow-x-auto" tabIndex={0} role="region" aria-label="جدول المستخدمين">
                <table className="qimo-table">
                  <thead>
                    <tr>
                      <th>اسم المستخدم</th>
                      <th>الاسم بالكامل</th>
                      <th>الدور / الصلاحية</th>
                      <th>البريد والهاتف</th>
                      <th>حالة الحساب</th>
                      <th>تاريخ الإنشاء</th>
                      <th>الإجراءات</th>
                    </tr>
                  </thead>
                  <tbody>
                    {users.map((user) => (
                      <tr key={user.id} data-username={user.username}>
                        <td dir="ltr" className="text-right font-mono text-xs">
                          {user.username}
                        </td>
                        <td className="font-bold">{user.full_name}</td>
                        <td>
                          <span className="badge badge-info">{usersListRoleLabel(user.roles)}</span>
                        </td>
                        <td className="text-xs">
                          <div dir="ltr" className="text-right break-all">
                            {user.email || '—'}
                          </div>
                          <div dir="ltr" className="text-right text-slate-600">
                            {user.phone || '—'}
                          </div>
                        </td>
                        <td>
                          {isActiveUser(user) ? (
                            <span className="badge badge-success">مفعل</span>
                          ) : (
                            <span className="badge badge-danger">معطل</span>
                          )}
                        </td>
                        <td className="whitespace-nowrap">{formatDateNumeric(user.created_at)}</td>
                        <td>
                          <div className="flex flex-col items-stretch gap-1.5 xl:flex-row">
                            <button
                              type="button"
                              className="btn-secondary !px-3 !py-1.5 text-xs whitespace-nowrap"
                              onClick={() => openUserDialog('edit', user, editFormFor(user))}
                            >
                              ✏️ تعديل
                            </button>
                            <button
                              type="button"
                              className="btn-secondary !px-3 !py-1.5 text-xs whitespace-nowrap"
                              onClick={() => openUserDialog('password', user, EMPTY_USER_FORM)}
                            >
                              🔑 كلمة المرور
                            </button>
                          </div>
                        </td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            </div>
          )}

          {tab === 'workflows' && loaded && (
            <div className="flex flex-col gap-4">
              <div>
                <h3 className="text-base font-black text-slate-900">تعريف مسارات التشغيل لكل فئة منتج</h3>
                <p className="mt-1 text-sm text-slate-500">تحديد مراحل التصنيع بالترتيب والأدوار المطلوبة لكل خط إنتاج</p>
              </div>
              <div className="grid grid-cols-1 gap-4 lg:grid-cols-2">
                {workflows.map((workflow) => (
                  <WorkflowCard key={workflow.id} workflow={workflow} onEdit={() => openEditor(workflow)} />
                ))}
              </div>
            </div>
          )}

          {tab === 'updates' && (
            <div className="flex flex-col gap-5">
              <div className="flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
                <div>
                  <h3 className="flex items-center gap-2 text-base font-black text-slate-900">
                    <span>🔄 فحص وتحديث النظام المباشر</span>
                    <span className="badge badge-info" dir="ltr">{`v${APP_VERSION}`}</span>
                  </h3>
                  <p className="mt-1 text-sm text-slate-500">
                    {'التحقق المباشر والتلقائي من سيرفر التحديثات الرسمية '}(<span dir="ltr">{UPDATE_ENDPOINT}</span>)
                  </p>
                </div>
                <button type="button" className="btn-primary" disabled={checking} onClick={() => void checkForUpdates()}>
                  <BusyLabel busy={checking} busyText="جارٍ الفحص...">
                    <span aria-hidden="true">🔄</span>
                    <span>فحص التحديثات الآن</span>
                  </BusyLabel>
                </button>
              </div>
              {updateStatus && <UpdatePanel event={updateStatus} />}
              <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
                <InfoTile label="رقم الإصدار المثبت حالياً" value={`v${APP_VERSION} (64-bit Desktop)`} />
                <InfoTile label="سيرفر التحديثات المعتمد" value={UPDATE_ENDPOINT} ltr />
                <InfoTile label="حالة المفتاح الرقمي (Minisign)" value="مفتاح مشفر ومعتمد (Pubkey active)" />
              </div>
            </div>
          )}
        </div>
      </div>

      <Modal open={dialog === 'add'} title="إضافة مستخدم جديد للنظام" onClose={closeUserDialog}>
        <form className="flex flex-col gap-4" onSubmit={createUser}>
          {userForm(true)}
          {passwordFields('كلمة المرور *', 'تأكيد كلمة المرور *')}
          {contactFields('البريد الإلكتروني (اختياري)', 'رقم الهاتف (اختياري)')}
          {dialogButtons('إنشاء المستخدم')}
        </form>
      </Modal>

      <Modal open={dialog === 'edit'} title={`تعديل بيانات المستخدم (${selectedUser?.username ?? ''})`} onClose={closeUserDialog}>
        <form className="flex flex-col gap-4" onSubmit={updateUser}>
          {userForm(false)}
          {contactFields('البريد الإلكتروني', 'رقم الهاتف')}
          <label className="flex items-center gap-2 text-sm font-bold text-slate-700">
            <input type="checkbox" className="h-4 w-4" checked={form.isActive} onChange={(e) => setField('isActive', e.target.checked)} />
            <span>حساب مفعل ومسموح له بتسجيل الدخول</span>
          </label>
          {dialogButtons('حفظ التغييرات')}
        </form>
      </Modal>

      <Modal open={dialog === 'password'} title={`تغيير كلمة مرور (${selectedUser?.username ?? ''})`} onClose={closeUserDialog} size="md">
        <form className="flex flex-col gap-4" onSubmit={changePassword}>
          {passwordFields('كلمة المرور الجديدة *', 'تأكيد كلمة المرور الجديدة *')}
          {dialogButtons('تحديث كلمة المرور')}
        </form>
      </Modal>

      <Modal
        open={editorOpen}
        title={`تعديل مراحل مسار التشغيل: ${selectedWorkflow?.name ?? ''} (${selectedWorkflow?.product_type ?? ''})`}
        onClose={() => setEditorOpen(false)}
        size="xl"
      >
        <form className="flex flex-col gap-4" onSubmit={saveWorkflow}>
          <Field label="اسم المسار *" htmlFor="workflow-name">
            <input
              id="workflow-name"
              className="form-input"
              required
              value={workflowName}
              onChange={(e) => setWorkflowName(e.target.value)}
            />
          </Field>
          <div className="flex items-center justify-between">
            <span className="form-label !mb-0">خطوات التشغيل بالترتيب</span>
            <button
              type="button"
              className="cursor-pointer text-sm font-bold text-blue-600 hover:underline"
              onClick={() => setDrafts(withNewStep)}
            >
              + إضافة مرحلة جديدة
            </button>
          </div>
          <ol className="flex flex-col gap-3">
            {drafts.map((draft, index) => (
              <li key={index} className="flex items-center gap-3" data-testid="step-draft">
                <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-blue-100 text-sm font-black text-blue-700">
                  {index + 1}
                </span>
                <input
                  className="form-input"
                  required
                  aria-label={`اسم المرحلة ${index + 1}`}
                  placeholder="اسم المرحلة باللغة العربية"
                  value={draft.stepName}
                  onChange={(e) => updateDraft(index, { stepName: e.target.value })}
                />
                <select
                  className="form-input !w-56 shrink-0"
                  aria-label={`دور المرحلة ${index + 1}`}
                  value={draft.requiredRole}
                  onChange={(e) => updateDraft(index, { requiredRole: e.target.value })}
                >
                  {roleOptions(STEP_EDITOR_ROLES, draft.requiredRole).map(([code, label]) => (
                    <option key={code} value={code}>
                      {label}
                    </option>
                  ))}
                </select>
                <button
                  type="button"
                  className="shrink-0 cursor-pointer rounded-lg px-2 py-1 text-rose-600 hover:bg-rose-50"
                  aria-label={`حذف المرحلة ${index + 1}`}
                  onClick={() => setDrafts((current) => withoutStep(current, index))}
                >
                  ✕
                </button>
              </li>
            ))}
          </ol>
          {dialogError}
          <div className="flex gap-3 pt-2">
            <button type="submit" className="btn-primary flex-1">
              حفظ مراحل المسار
            </button>
            <button type="button" className="btn-secondary" onClick={() => setEditorOpen(false)}>
              إلغاء
            </button>
          </div>
        </form>
      </Modal>
    </div>
  );
}

function WorkflowCard({ workflow, onEdit }: { workflow: Workflow; onEdit: () => void }) {
  const steps = workflow.steps ?? [];
  return (
    <div className="erp-card erp-card-hover flex flex-col gap-3 p-5" data-testid="workflow-card">
      <div className="flex items-start justify-between gap-3">
        <div>
          <h4 className="font-black text-slate-900">{workflow.name}</h4>
          <p className="mt-1 text-xs text-slate-500">{`فئة المنتج: ${workflow.product_type}`}</p>
        </div>
        <button type="button" className="btn-secondary !px-3 !py-1.5 text-xs" onClick={onEdit}>
          ⚙️ إعداد الخطوات
        </button>
      </div>
      <p className="text-sm font-bold text-slate-700">{`المراحل الحالية (${steps.length} مراحل):`}</p>
      {steps.length === 0 ? (
        <p className="rounded-lg border border-amber-200 bg-amber-50 p-3 text-xs font-semibold text-amber-800">
          ⚠️ لا تزال هذه الفئة بدون مراحل تشغيل محددة. انقر فوق "إعداد الخطوات" لإضافتها.
        </p>
      ) : (
        <ol className="flex flex-col gap-2">
          {steps.map((step) => (
            <li key={step.id} className="flex items-center gap-3 text-sm">
              <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-full bg-slate-100 text-xs font-black text-slate-600">
                {step.step_order}
              </span>
              <span className="font-semibold text-slate-800">{step.step_name}</span>
              <span className="badge badge-neutral font-mono">{step.required_role}</span>
            </li>
          ))}
        </ol>
      )}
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

import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { apiClient, failureMessage, SubmissionKey, type Envelope } from '../../core/api';
import {
  formatDateNumeric,
  formatPiastres,
  FormError,
  LoadFailure,
  LoadingCard,
  Modal,
  Notice,
  NumericInput,
  PageHeader,
  StatusBadge,
} from '../../core/ui';
import { BusyLabel, EmptyList, Field, TabBar } from '../parts';
import {
  CATEGORY_CODES,
  CATEGORY_FORM_LABELS,
  categoryListLabel,
  EXPENSE_TYPE_OPTIONS,
  expenseTypeListLabel,
  PAYMENT_FORM_LABELS,
  PAYMENT_METHODS,
  paymentListLabel,
  type TreasuryPaymentMethod,
} from './labels';
import {
  addedByText,
  additionAmountText,
  additionBody,
  expenseBody,
  TREASURY_PATHS,
  withdrawalBody,
  type Expense,
  type ManualAddition,
  type OwnerWithdrawal,
  type TreasuryBalance,
} from './treasury';

type FinanceTab = 'expenses' | 'withdrawals' | 'additions';
/** A success shows above the tabs; a refusal beside the button of the form that was refused (`source`). */
type NoticeState = { kind: 'success' | 'error'; text: string; source?: MovementKind } | null;
type Items<T> = { items?: T[] } | null | undefined;
type MovementKind = 'expense' | 'withdrawal' | 'addition';

/** Where each kind of movement goes, its texts and the cached reads it makes stale. */
const MOVEMENTS: Record<MovementKind, { path: string; success: string; fallback: string; stale: readonly string[] }> = {
  expense: {
    path: TREASURY_PATHS.expenses,
    success: '✓ تم تسجيل إذن الصرف وتحديث الرصيد بنجاح',
    fallback: 'حدث خطأ أثناء الحفظ',
    stale: [TREASURY_PATHS.expenses, TREASURY_PATHS.balance],
  },
  withdrawal: {
    path: TREASURY_PATHS.withdrawals,
    success: '✓ تم تسجيل السحب وتحديث الرصيد بنجاح',
    fallback: 'حدث خطأ أثناء الحفظ',
    stale: [TREASURY_PATHS.withdrawals, TREASURY_PATHS.balance],
  },
  addition: {
    path: TREASURY_PATHS.addition,
    success: '✓ تم إيداع المبلغ بالخزينة وتحديث الرصيد الفعلي بنجاح',
    fallback: 'حدث خطأ أثناء الإيداع',
    stale: [TREASURY_PATHS.balance, TREASURY_PATHS.additions],
  },
};

const WRITE_UNREACHABLE = 'تعذر الاتصال بالخادم — لم يتم تسجيل العملية، حاول مرة أخرى';
const LOAD_FAILED = 'تعذر تحميل بيانات الخزينة';

/** The outcome of one write: the success text to show, or the error text. */
async function postMovement(path: string, body: unknown, token: string, fallback: string): Promise<{ ok: boolean; text: string }> {
  try {
    const envelope = await apiClient.post<Envelope>(path, body, token);
    if (envelope?.success === true) return { ok: true, text: '' };
    return { ok: false, text: envelope?.error?.message || fallback };
  } catch (error) {
    return { ok: false, text: failureMessage(error, { unreachable: WRITE_UNREACHABLE, fallback }) };
  }
}

export function FinancesView({ token }: { token: string }) {
  const [tab, setTab] = useState<FinanceTab>('expenses');
  const [expenses, setExpenses] = useState<Expense[]>([]);
  const [withdrawals, setWithdrawals] = useState<OwnerWithdrawal[]>([]);
  const [additions, setAdditions] = useState<ManualAddition[]>([]);
  const [balance, setBalance] = useState<TreasuryBalance | null>(null);
  const [loading, setLoading] = useState(true);
  const [offline, setOffline] = useState(false);
  const [showDetails, setShowDetails] = useState(false);
  const [notice, setNotice] = useState<NoticeState>(null);
  // A failed load: nothing from it is shown as if it were the treasury's state.
  const [loadFailure, setLoadFailure] = useState<unknown>(null);
  const [loaded, setLoaded] = useState(false);

  // The expense and withdrawal forms share one amount and one payment method.
  const [amount, setAmount] = useState('500.00');
  const [paymentMethod, setPaymentMethod] = useState<string>('CASH');
  const [expenseType, setExpenseType] = useState<string>('FIXED');
  const [category, setCategory] = useState<string>('RENT');
  const [description, setDescription] = useState('');
  const [withdrawalReason, setWithdrawalReason] = useState('');

  const [additionOpen, setAdditionOpen] = useState(false);
  const [additionAmount, setAdditionAmount] = useState('');
  const [additionMethod, setAdditionMethod] = useState<string>('CASH');
  const [additionReason, setAdditionReason] = useState('');

  const [savingKinds, setSavingKinds] = useState<Record<MovementKind, boolean>>({ expense: false, withdrawal: false, addition: false });
  // The ref guards against a second submission before the flag's render lands.
  const saving = useRef<Record<MovementKind, boolean>>({ expense: false, withdrawal: false, addition: false });
  const { expense: savingExpense, withdrawal: savingWithdrawal, addition: savingAddition } = savingKinds;
  // Each form's submission key, kept while the same values are pressed again after a failure.
  const [keys] = useState<Record<MovementKind, SubmissionKey>>(() => ({
    expense: new SubmissionKey('EXP'),
    withdrawal: new SubmissionKey('WTH'),
    addition: new SubmissionKey('ADD'),
  }));

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const [exp, wth, bal, add] = await Promise.all([
        apiClient.get<Items<Expense>>(TREASURY_PATHS.expenses, token),
        apiClient.get<Items<OwnerWithdrawal>>(TREASURY_PATHS.withdrawals, token),
        apiClient.get<TreasuryBalance | null>(TREASURY_PATHS.balance, token),
        apiClient.get<Items<ManualAddition>>(TREASURY_PATHS.additions, token),
      ]);
      if (exp.data) setExpenses(exp.data.items ?? []);
      if (wth.data) setWithdrawals(wth.data.items ?? []);
      if (bal.data) setBalance(bal.data);
      if (add.data) setAdditions(add.data.items ?? []);
      // Manual additions are a side list: their cached copy alone does not mark the screen offline.
      setOffline(exp._isOfflineCache || wth._isOfflineCache || bal._isOfflineCache);
      setLoaded(true);
      setLoadFailure(null);
    } catch (error) {
      console.error('[FinancesView] Load error:', error);
      setLoadFailure(error);
    } finally {
      setLoading(false);
    }
  }, [token]);

  useEffect(() => {
    void load();
  }, [load]);

  /**
   * One write: ignored while the same form is saving; the notice is cleared,
   * then set by the outcome. A success drops the stale cached reads and loads again.
   * The key follows the body's content: the same content pressed again is the same submission.
   */
  async function record(kind: MovementKind, body: (key: string) => unknown, onSuccess: () => void) {
    if (saving.current[kind]) return;
    const write = MOVEMENTS[kind];
    const key = keys[kind].for(body(''));
    saving.current[kind] = true;
    setSavingKinds((current) => ({ ...current, [kind]: true }));
    setNotice(null);
    const result = await postMovement(write.path, body(key), token, write.fallback);
    if (result.ok) {
      keys[kind].done();
      onSuccess();
      setNotice({ kind: 'success', text: write.success });
      await Promise.all(write.stale.map((path) => apiClient.invalidateCache(path)));
      await load();
    } else {
      setNotice({ kind: 'error', text: result.text, source: kind });
    }
    saving.current[kind] = false;
    setSavingKinds((current) => ({ ...current, [kind]: false }));
  }

  function submitExpense(event: FormEvent) {
    event.preventDefault();
    const form = { expenseType, category, amount, paymentMethod, description };
    void record(
      'expense',
      (key) => expenseBody(form, key),
      () => setDescription(''),
    );
  }

  function submitWithdrawal(event: FormEvent) {
    event.preventDefault();
    const form = { amount, paymentMethod, reason: withdrawalReason };
    void record(
      'withdrawal',
      (key) => withdrawalBody(form, key),
      () => setWithdrawalReason(''),
    );
  }

  function submitAddition(event: FormEvent) {
    event.preventDefault();
    if (additionReason.trim() === '') return;
    const form = { amount: additionAmount, paymentMethod: additionMethod, reason: additionReason };
    void record(
      'addition',
      (key) => additionBody(form, key),
      () => {
        setAdditionAmount('');
        setAdditionReason('');
        setAdditionOpen(false);
      },
    );
  }

  if (loading && !loadFailure) return <LoadingCard text="جاري تحميل حركات الخزينة، الرصيد الفعلي، والمصروفات..." />;

  const refusal = (kind: MovementKind) => (notice?.kind === 'error' && notice.source === kind ? notice.text : '');
  const breakdown = balance?.breakdown;
  const reconciliation = balance?.reconciliation;
  const header = (
    <PageHeader
      title="الخزينة والحركات المالية"
      subtitle="متابعة الرصيد النقدي الفعلي، تسجيل المصروفات وسحوبات المالك والإيداعات اليدوية"
    />
  );
  const failure = loadFailure ? (
    <LoadFailure title={LOAD_FAILED} failure={loadFailure} onRetry={() => void load()} compact={loaded} />
  ) : null;

  // Without one good load there is no balance to show: a 0.00 would be a lie.
  if (!loaded) {
    return (
      <div className="flex flex-col gap-6">
        {header}
        {failure}
      </div>
    );
  }

  return (
    <div className="flex flex-col gap-6">
      {header}
      {failure}

      {offline && (
        <div className="flex items-center gap-3 rounded-xl border border-amber-200 bg-amber-50 px-4 py-3 text-sm font-semibold text-amber-800">
          <StatusBadge status="OFFLINE" />
          <span>وضع العمل بدون اتصال — يتم عرض حركات الخزينة المخزنة محلياً بالذاكرة</span>
        </div>
      )}

      <section className="erp-card p-6" aria-label="الرصيد النقدي الفعلي">
        <div className="flex flex-col gap-4 md:flex-row md:items-center md:justify-between">
          <div>
            <p className="flex items-center gap-2 text-sm font-bold text-slate-500">
              <span aria-hidden="true">💰</span>
              <span>الرصيد النقدي الفعلي بالحسابات (Real Cash Balance)</span>
            </p>
            <p className="mt-2 text-4xl font-black text-slate-900" data-testid="actual-balance">
              {balance ? balance.actualBalanceEgp : '0.00 جم'}
            </p>
            <p className="mt-2 text-xs text-slate-500">محسوب تلقائيًا من واقع التحصيلات الفعلية والإيداعات خصمًا منها المصروفات والمسحوبات</p>
          </div>
          <div className="flex flex-wrap gap-3">
            <button type="button" className="btn-primary" onClick={() => setAdditionOpen(true)}>
              <span aria-hidden="true">💵+</span>
              <span>إضافة فلوس للخزينة يدويًا</span>
            </button>
            <button type="button" className="btn-secondary" onClick={() => setShowDetails((shown) => !shown)}>
              {showDetails ? 'إخفاء التفاصيل ▲' : 'عرض التفاصيل والخصم ▼'}
            </button>
          </div>
        </div>

        {showDetails && breakdown && (
          <div className="mt-6 grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-4">
            <BreakdownTile
              label="إجمالي التحصيلات من الطلبات (+)"
              value={breakdown.totalCollectionsEgp}
              caption="المبالغ المقبوضة فعلياً"
              tone="plus"
            />
            <BreakdownTile
              label="إيداعات الخزينة اليدوية (+)"
              value={breakdown.totalManualAdditionsEgp}
              caption="رأس المال والإمداد الخارجي"
              tone="plus"
            />
            <BreakdownTile label="المصروفات التشغيلية (−)" value={breakdown.totalExpensesEgp} caption="إيجار، رواتب، وصيانة" tone="minus" />
            <BreakdownTile
              label="مسحوبات المالك الشخصية (−)"
              value={breakdown.totalOwnerWithdrawalsEgp}
              caption="مسحوبات شخصية مستبعدة"
              tone="minus"
            />
          </div>
        )}

        {reconciliation && reconciliation.matches === false && (
          <div className="mt-6 rounded-xl border border-rose-200 bg-rose-50 p-4 text-sm text-rose-800" role="alert">
            <p className="font-black">⚠️ تنبيه مطابقة الخزينة (Reconciliation Discrepancy):</p>
            <p className="mt-1">
              {'الرصيد الفعلي المحسوب من الجداول: '}
              {reconciliation.computedBalanceEgp}
              {' | الرصيد المسجل المحفوظ: '}
              {reconciliation.storedBalanceEgp}
            </p>
            <p className="mt-1 font-bold">
              {'فرق الحسابات التراكمي: '}
              {reconciliation.discrepancyEgp}
            </p>
          </div>
        )}
      </section>

      {notice && !notice.source && <Notice kind={notice.kind} message={notice.text} onDismiss={() => setNotice(null)} />}

      <div className="erp-card overflow-hidden">
        <div className="px-4">
          <TabBar<FinanceTab>
            active={tab}
            onSelect={setTab}
            tabs={[
              ['expenses', '💸 المصروفات التشغيلية (ثابتة ومتغيرة)'],
              ['withdrawals', '🏦 سحوبات المالك الشخصية (مستبعدة من الأرباح)'],
              ['additions', `💵 سجل الإضافات اليدوية للخزينة (${additions.length})`],
            ]}
          />
        </div>

        <div className="p-6">
          {tab === 'expenses' && (
            <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
              <form className="flex flex-col gap-4" onSubmit={submitExpense}>
                <h3 className="text-base font-black text-slate-900">تسجيل مصروف تشغيلي</h3>
                <Field label="نوع المصروف" htmlFor="expense-type">
                  <select id="expense-type" className="form-input" value={expenseType} onChange={(e) => setExpenseType(e.target.value)}>
                    {EXPENSE_TYPE_OPTIONS.map(([code, label]) => (
                      <option key={code} value={code}>
                        {label}
                      </option>
                    ))}
                  </select>
                </Field>
                <Field label="بند الصرف" htmlFor="expense-category">
                  <select id="expense-category" className="form-input" value={category} onChange={(e) => setCategory(e.target.value)}>
                    {CATEGORY_CODES.map((code) => (
                      <option key={code} value={code}>
                        {CATEGORY_FORM_LABELS[code]}
                      </option>
                    ))}
                  </select>
                </Field>
                <Field label="المبلغ المدفوع (جم) *" htmlFor="expense-amount">
                  <NumericInput id="expense-amount" required value={amount} onChange={setAmount} />
                </Field>
                <Field label="طريقة الدفع وسحب النقدية" htmlFor="expense-method">
                  <MethodSelect id="expense-method" form="expense" value={paymentMethod} onChange={setPaymentMethod} />
                </Field>
                <Field label="البيان / ملاحظات الصرف *" htmlFor="expense-description">
                  <input
                    id="expense-description"
                    className="form-input"
                    required
                    placeholder="مثال: فاتورة كهرباء شهر أغسطس"
                    value={description}
                    onChange={(e) => setDescription(e.target.value)}
                  />
                </Field>
                <button type="submit" className="btn-primary" disabled={savingExpense}>
                  <BusyLabel busy={savingExpense} busyText="جاري الحفظ...">
                    تسجيل إذن الصرف
                  </BusyLabel>
                </button>
                <FormError message={refusal('expense')} />
              </form>
              <div className="overflow-x-auto lg:col-span-2" tabIndex={0} role="region" aria-label="جدول المصروفات">
                {expenses.length === 0 ? (
                  <EmptyList text="لا توجد مصروفات تشغيلية مسجلة" />
                ) : (
                  <table className="qimo-table">
                    <thead>
                      <tr>
                        <th>النوع</th>
                        <th>البند</th>
                        <th>البيان</th>
                        <th>المبلغ</th>
                        <th>وسيلة الدفع</th>
                        <th>التاريخ</th>
                      </tr>
                    </thead>
                    <tbody>
                      {expenses.map((row) => (
                        <tr key={row.id}>
                          <td>
                            <span className={`badge ${row.expense_type === 'FIXED' ? 'badge-info' : 'badge-warning'}`}>
                              {expenseTypeListLabel(row.expense_type)}
                            </span>
                          </td>
                          <td>{categoryListLabel(row.category)}</td>
                          <td>{row.description}</td>
                          <td className="font-bold whitespace-nowrap">{formatPiastres(row.amount_piastres)}</td>
                          <td>{paymentListLabel(row.payment_method)}</td>
                          <td className="whitespace-nowrap">{formatDateNumeric(row.incurred_at)}</td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                )}
              </div>
            </div>
          )}

          {tab === 'withdrawals' && (
            <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
              <form className="flex flex-col gap-4" onSubmit={submitWithdrawal}>
                <h3 className="text-base font-black text-slate-900">تسجيل سحوبات المالك الشخصية</h3>
                <Field label="المبلغ المسحوب (جم) *" htmlFor="withdrawal-amount">
                  <NumericInput id="withdrawal-amount" required value={amount} onChange={setAmount} />
                </Field>
                <Field label="طريقة السحب النظيرة" htmlFor="withdrawal-method">
                  <MethodSelect id="withdrawal-method" form="withdrawal" value={paymentMethod} onChange={setPaymentMethod} />
                </Field>
                <Field label="سبب أو بيان السحب الشخصي *" htmlFor="withdrawal-reason">
                  <input
                    id="withdrawal-reason"
                    className="form-input"
                    required
                    placeholder="مثال: مسحوبات شخصية لصاحب العمل"
                    value={withdrawalReason}
                    onChange={(e) => setWithdrawalReason(e.target.value)}
                  />
                </Field>
                <button type="submit" className="btn-primary" disabled={savingWithdrawal}>
                  <BusyLabel busy={savingWithdrawal} busyText="جاري الحفظ...">
                    تسجيل السحب الشخصي
                  </BusyLabel>
                </button>
                <FormError message={refusal('withdrawal')} />
              </form>
              <div className="overflow-x-auto lg:col-span-2" tabIndex={0} role="region" aria-label="جدول السحوبات">
                {withdrawals.length === 0 ? (
                  <EmptyList text="لا توجد سحوبات شخصية مسجلة حتى الآن" />
                ) : (
                  <table className="qimo-table">
                    <thead>
                      <tr>
                        <th>سبب السحب</th>
                        <th>المبلغ المسحوب</th>
                        <th>طريقة السحب</th>
                        <th>الحالة التوثيقية</th>
                        <th>تاريخ السحب</th>
                      </tr>
                    </thead>
                    <tbody>
                      {withdrawals.map((row) => (
                        <tr key={row.id}>
                          <td>{row.reason}</td>
                          <td className="font-bold whitespace-nowrap">{formatPiastres(row.amount_piastres)}</td>
                          <td>{paymentListLabel(row.payment_method)}</td>
                          <td>
                            <span className="badge badge-success">موثق بالخزينة</span>
                          </td>
                          <td className="whitespace-nowrap">{formatDateNumeric(row.withdrawn_at)}</td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                )}
              </div>
            </div>
          )}

          {tab === 'additions' && (
            <div className="flex flex-col gap-4">
              <div className="flex flex-wrap items-center justify-between gap-3">
                <h3 className="text-base font-black text-slate-900">سجل إيداعات وتدعيمات الخزينة اليدوية</h3>
                <button type="button" className="btn-primary" onClick={() => setAdditionOpen(true)}>
                  <span aria-hidden="true">💵+</span>
                  <span>إضافة مبلغ جديد للخزينة</span>
                </button>
              </div>
              <div className="overflow-x-auto" tabIndex={0} role="region" aria-label="جدول الإضافات اليدوية">
                {additions.length === 0 ? (
                  <EmptyList text="لا توجد إيداعات يدوية مسجلة سابقاً" />
                ) : (
                  <table className="qimo-table">
                    <thead>
                      <tr>
                        <th>السبب / البيان</th>
                        <th>المبلغ المودع</th>
                        <th>طريقة الإيداع</th>
                        <th>أضيفت بواسطة</th>
                        <th>تاريخ الإيداع</th>
                      </tr>
                    </thead>
                    <tbody>
                      {additions.map((row) => (
                        <tr key={row.id}>
                          <td>{row.reason}</td>
                          <td className="font-bold whitespace-nowrap text-emerald-700">{`${additionAmountText(row)} جم`}</td>
                          <td>{paymentListLabel(row.payment_method)}</td>
                          <td>{addedByText(row)}</td>
                          <td className="whitespace-nowrap">{formatDateNumeric(row.created_at)}</td>
                        </tr>
                      ))}
                    </tbody>
                  </table>
                )}
              </div>
            </div>
          )}
        </div>
      </div>

      <Modal open={additionOpen} title="إضافة فلوس للخزينة يدويًا" onClose={() => setAdditionOpen(false)} size="md">
        <form className="flex flex-col gap-4" onSubmit={submitAddition}>
          <Field label="المبلغ المودع (جم) *" htmlFor="addition-amount">
            <NumericInput id="addition-amount" required placeholder="مثال: 5000" value={additionAmount} onChange={setAdditionAmount} />
          </Field>
          <Field label="طريقة الإيداع" htmlFor="addition-method">
            <MethodSelect id="addition-method" form="addition" value={additionMethod} onChange={setAdditionMethod} />
          </Field>
          <Field label="سبب الإضافة (إجباري) *" htmlFor="addition-reason">
            <input
              id="addition-reason"
              className="form-input"
              required
              placeholder="مثال: رأس مال إضافي / فلوس شخصية للطوارئ"
              value={additionReason}
              onChange={(e) => setAdditionReason(e.target.value)}
            />
          </Field>
          <FormError message={refusal('addition')} />
          <div className="flex gap-3">
            <button
              type="submit"
              className="btn-primary flex-1"
              disabled={savingAddition || additionReason.trim() === '' || additionAmount === ''}
            >
              <BusyLabel busy={savingAddition} busyText="جاري الإيداع...">
                تأكيد وحفظ الإيداع
              </BusyLabel>
            </button>
            <button type="button" className="btn-secondary" onClick={() => setAdditionOpen(false)}>
              إلغاء
            </button>
          </div>
        </form>
      </Modal>
    </div>
  );
}

function MethodSelect({
  id,
  form,
  value,
  onChange,
}: {
  id: string;
  form: keyof typeof PAYMENT_FORM_LABELS;
  value: string;
  onChange: (method: TreasuryPaymentMethod) => void;
}) {
  return (
    <select id={id} className="form-input" value={value} onChange={(e) => onChange(e.target.value as TreasuryPaymentMethod)}>
      {PAYMENT_METHODS.map((code) => (
        <option key={code} value={code}>
          {PAYMENT_FORM_LABELS[form][code]}
        </option>
      ))}
    </select>
  );
}

function BreakdownTile({ label, value, caption, tone }: { label: string; value: string; caption: string; tone: 'plus' | 'minus' }) {
  const colour = tone === 'plus' ? 'border-emerald-200 bg-emerald-50 text-emerald-800' : 'border-rose-200 bg-rose-50 text-rose-800';
  return (
    <div className={`rounded-xl border p-4 ${colour}`}>
      <p className="text-xs font-bold">{label}</p>
      <p className="mt-1 text-xl font-black">{value}</p>
      <p className="mt-1 text-xs opacity-80">{caption}</p>
    </div>
  );
}

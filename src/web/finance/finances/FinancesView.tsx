import { useState, type FormEvent } from 'react';
import { hasAnyRole, type SignedInUser } from '../../core/auth';
import { ConfirmDialog, LoadFailure, LoadingCard, Notice, OfflineBanner, PageHeader, TabBar } from '../../core/ui';
import { AdditionDialog } from './AdditionDialog';
import { AdditionsTab } from './AdditionsTab';
import { PeriodExport } from '../../core/export';
import { BalanceCard } from './BalanceCard';
import { movementsTable } from './movementsExport';
import { ExpensesTab } from './ExpensesTab';
import { TREASURY_TEXT } from './labels';
import { additionBody, expenseBody, withdrawalBody } from './treasury';
import type { AdditionFields, ExpenseFields } from './types';
import { useTreasury } from './useTreasury';
import { WithdrawalsTab } from './WithdrawalsTab';
import { DrawerSelect, withDrawer } from '../../sales/shifts';

type FinanceTab = 'expenses' | 'withdrawals' | 'additions';

/**
 * The treasury screen: the balance above three tabs (expenses, the owner's withdrawals, manual
 * additions) and the addition dialog. Each form's input lives here, so it outlasts a tab switch
 * and a reload; what the tabs share comes from `useTreasury`.
 */
export function FinancesView({ token, user = null }: { token: string; user?: SignedInUser | null }) {
  const treasury = useTreasury(token);
  const [tab, setTab] = useState<FinanceTab>('expenses');
  const [showDetails, setShowDetails] = useState(false);
  const [expense, setExpense] = useState<ExpenseFields>({ expenseType: 'FIXED', category: 'RENT', description: '' });
  const [withdrawalReason, setWithdrawalReason] = useState('');
  const [additionOpen, setAdditionOpen] = useState(false);
  const [addition, setAddition] = useState<AdditionFields>({ amount: '', paymentMethod: 'CASH', reason: '' });
  // The drawer cash goes through: one for the expense and withdrawal forms (they share the method), one for the addition.
  const [drawer, setDrawer] = useState('');
  const [additionDrawer, setAdditionDrawer] = useState('');
  const { amount, paymentMethod, record } = treasury;

  function submitExpense(event: FormEvent) {
    event.preventDefault();
    const form = { ...expense, amount, paymentMethod };
    void record(
      'expense',
      (key) => withDrawer(expenseBody(form, key), form.paymentMethod, drawer),
      () => setExpense((current) => ({ ...current, description: '' })),
    );
  }

  function submitWithdrawal(event: FormEvent) {
    event.preventDefault();
    const form = { amount, paymentMethod, reason: withdrawalReason };
    void record(
      'withdrawal',
      (key) => withDrawer(withdrawalBody(form, key), form.paymentMethod, drawer),
      () => setWithdrawalReason(''),
    );
  }

  function submitAddition(event: FormEvent) {
    event.preventDefault();
    if (addition.reason.trim() === '') return;
    const form = addition;
    void record(
      'addition',
      (key) => withDrawer(additionBody(form, key), form.paymentMethod, additionDrawer),
      () => {
        setAddition((current) => ({ ...current, amount: '', reason: '' }));
        setAdditionOpen(false);
      },
    );
  }

  if (treasury.loading && !treasury.loadFailure) return <LoadingCard text={TREASURY_TEXT.loading} />;

  const header = <PageHeader title={TREASURY_TEXT.title} subtitle={TREASURY_TEXT.subtitle} />;
  const failure = treasury.loadFailure ? (
    <LoadFailure
      title={TREASURY_TEXT.loadFailed}
      failure={treasury.loadFailure}
      onRetry={() => void treasury.load()}
      compact={treasury.loaded}
    />
  ) : null;

  // Without one good load there is no balance to show: a 0.00 would be a lie.
  if (!treasury.loaded) {
    return (
      <div className="flex flex-col gap-6">
        {header}
        {failure}
      </div>
    );
  }

  const { lists, notice, saving } = treasury;
  // The expense and withdrawal forms share the method, so they share the drawer too.
  const movementDrawer = (
    <DrawerSelect id="movement-drawer" token={token} user={user} method={paymentMethod} value={drawer} onChange={setDrawer} allowSafe />
  );
  const openAddition = () => setAdditionOpen(true);
  return (
    <div className="flex flex-col gap-6">
      {header}
      {failure}

      {treasury.offline && <OfflineBanner text={TREASURY_TEXT.offline} />}

      <BalanceCard
        balance={treasury.balance}
        showDetails={showDetails}
        onToggleDetails={() => setShowDetails((shown) => !shown)}
        onAddMoney={openAddition}
      />

      <div className="erp-card flex flex-wrap items-center justify-between gap-3 p-3">
        <span className="text-sm font-bold text-slate-700">{TREASURY_TEXT.exportMovements}</span>
        <PeriodExport build={(from, to) => movementsTable(token, from, to)} />
      </div>

      {notice && !notice.source && <Notice kind={notice.kind} message={notice.text} onDismiss={treasury.dismissNotice} />}

      <div className="erp-card overflow-hidden">
        <div className="px-4">
          <TabBar<FinanceTab>
            active={tab}
            onSelect={setTab}
            tabs={[
              ['expenses', TREASURY_TEXT.expensesTab],
              ['withdrawals', TREASURY_TEXT.withdrawalsTab],
              ['additions', TREASURY_TEXT.additionsTab(lists.additions.length)],
            ]}
          />
        </div>

        <div className="p-6">
          {tab === 'expenses' && (
            <ExpensesTab
              rows={lists.expenses}
              fields={expense}
              onFields={(change) => setExpense((current) => ({ ...current, ...change }))}
              amount={amount}
              onAmount={treasury.setAmount}
              paymentMethod={paymentMethod}
              onPaymentMethod={treasury.setPaymentMethod}
              drawerField={movementDrawer}
              saving={saving.expense}
              refusal={treasury.refusal('expense')}
              onSubmit={submitExpense}
            />
          )}
          {tab === 'withdrawals' && (
            <WithdrawalsTab
              rows={lists.withdrawals}
              reason={withdrawalReason}
              onReason={setWithdrawalReason}
              amount={amount}
              onAmount={treasury.setAmount}
              paymentMethod={paymentMethod}
              onPaymentMethod={treasury.setPaymentMethod}
              drawerField={movementDrawer}
              saving={saving.withdrawal}
              refusal={treasury.refusal('withdrawal')}
              onSubmit={submitWithdrawal}
            />
          )}
          {tab === 'additions' && <AdditionsTab rows={lists.additions} onAddMoney={openAddition} />}
        </div>
      </div>

      <ConfirmDialog
        open={treasury.belowZero !== null && hasAnyRole(user, ['ADMIN'])}
        title={TREASURY_TEXT.belowZeroTitle}
        message={`${treasury.belowZero?.text ?? ''} ${TREASURY_TEXT.belowZeroQuestion}`}
        confirmLabel={TREASURY_TEXT.belowZeroConfirm}
        onConfirm={() => treasury.belowZero?.confirm()}
        onCancel={treasury.dismissBelowZero}
      />

      <AdditionDialog
        open={additionOpen}
        onClose={() => setAdditionOpen(false)}
        fields={addition}
        onFields={(change) => setAddition((current) => ({ ...current, ...change }))}
        drawerField={
          <DrawerSelect
            id="addition-drawer"
            token={token}
            user={user}
            method={addition.paymentMethod}
            value={additionDrawer}
            onChange={setAdditionDrawer}
            allowSafe
          />
        }
        saving={saving.addition}
        refusal={treasury.refusal('addition')}
        onSubmit={submitAddition}
      />
    </div>
  );
}

import { useState } from 'react';
import { can, type SignedInUser } from '../../core/auth';
import { LoadFailure, LoadingCard, Notice, PageHeader, TabBar } from '../../core/ui';
import { ADMIN_TABS, AUDIT_ONLY_TABS, SCREEN_TEXT, type AdminTab } from './labels';
import { AuditTab } from '../audit';
import { BackupsTab } from '../backups';
import { DrawerPayoutRules } from './DrawerPayoutRules';
import { ShopProfileTab } from './ShopProfileTab';
import { UpdatesTab } from './UpdatesTab';
import { useAdmin } from './useAdmin';
import { UserDialog } from './UserDialog';
import { UsersTab } from './UsersTab';
import { useUpdateCheck } from './useUpdateCheck';
import { useUserDialog } from './useUserDialog';
import { useWorkflowEditor } from './useWorkflowEditor';
import { WorkflowEditor } from './WorkflowEditor';
import { WorkflowsTab } from './WorkflowsTab';

/** The administration screen; a manager opens it for the audit log alone. */
export function AdminView({ token, user }: { token: string; user?: SignedInUser | null }) {
  return can(user, 'administer') ? <Administration token={token} /> : <AuditOnly token={token} />;
}

function AuditOnly({ token }: { token: string }) {
  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={SCREEN_TEXT.title} subtitle={SCREEN_TEXT.subtitle} />
      <div className="erp-card overflow-hidden">
        <div className="px-4">
          <TabBar<AdminTab> tabs={AUDIT_ONLY_TABS} active="audit" onSelect={() => {}} />
        </div>
        <div className="p-6">
          <AuditTab token={token} />
        </div>
      </div>
    </div>
  );
}

/**
 * The admin's screen: staff accounts, the audit log, production workflows and the
 * application's updates, one tab each. The loaded lists, the notices and the open dialog
 * live here (or in their hooks), so a tab switch loses nothing.
 */
function Administration({ token }: { token: string }) {
  const [tab, setTab] = useState<AdminTab>('users');
  const admin = useAdmin(token);
  const userDialog = useUserDialog(token, admin);
  const editor = useWorkflowEditor(token, admin);
  const update = useUpdateCheck();

  if (admin.loading && !admin.loadFailure) return <LoadingCard text={SCREEN_TEXT.loading} />;

  // While a dialog is open its own error line shows the error notice.
  const dialogOpen = userDialog.kind !== null || editor.workflow !== null;
  return (
    <div className="flex flex-col gap-6">
      <PageHeader title={SCREEN_TEXT.title} subtitle={SCREEN_TEXT.subtitle} />

      <Notice kind="success" message={admin.successNotice} onDismiss={() => admin.setSuccessNotice('')} />
      <Notice kind="error" message={dialogOpen ? '' : admin.errorNotice} onDismiss={() => admin.setErrorNotice('')} />
      {admin.loadFailure !== null && (
        <LoadFailure title={SCREEN_TEXT.loadFailed} failure={admin.loadFailure} onRetry={() => void admin.load()} compact={admin.loaded} />
      )}

      <div className="erp-card overflow-hidden">
        <div className="px-4">
          <TabBar<AdminTab> tabs={ADMIN_TABS} active={tab} onSelect={setTab} />
        </div>
        <div className="p-6">
          {tab === 'users' && admin.loaded && (
            <UsersTab users={admin.users} onAdd={userDialog.openAdd} onEdit={userDialog.openEdit} onPassword={userDialog.openPassword} />
          )}
          {tab === 'audit' && <AuditTab token={token} />}
          {tab === 'workflows' && admin.loaded && <WorkflowsTab workflows={admin.workflows} onEdit={editor.open} />}
          {tab === 'shop' && (
            <>
              <ShopProfileTab token={token} />
              <DrawerPayoutRules token={token} />
            </>
          )}
          {tab === 'updates' && <UpdatesTab status={update.status} checking={update.checking} onCheck={() => void update.check()} />}
          {tab === 'backups' && <BackupsTab token={token} />}
        </div>
      </div>

      <UserDialog dialog={userDialog} error={admin.errorNotice} />
      <WorkflowEditor editor={editor} error={admin.errorNotice} />
    </div>
  );
}

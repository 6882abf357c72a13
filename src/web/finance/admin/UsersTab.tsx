import { formatDateNumeric } from '../../core/ui';
import { isActiveUser } from './forms';
import { USERS_TEXT, usersListRoleLabel } from './labels';
import type { User } from './types';

export interface UsersTabProps {
  users: User[];
  onAdd: () => void;
  onEdit: (user: User) => void;
  onPassword: (user: User) => void;
}

/** The accounts tab: the users table, each row with its edit and password buttons. */
export function UsersTab({ users, onAdd, onEdit, onPassword }: UsersTabProps) {
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h3 className="text-base font-black text-slate-900">{USERS_TEXT.heading}</h3>
        <button type="button" className="btn-primary" onClick={onAdd}>
          <span aria-hidden="true">{USERS_TEXT.addSign}</span>
          <span>{USERS_TEXT.add}</span>
        </button>
      </div>
      <div className="overflow-x-auto" tabIndex={0} role="region" aria-label={USERS_TEXT.table}>
        <table className="qimo-table">
          <thead>
            <tr>
              {USERS_TEXT.columns.map((column) => (
                <th key={column}>{column}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {users.map((user) => (
              <UserRow key={user.id} user={user} onEdit={() => onEdit(user)} onPassword={() => onPassword(user)} />
            ))}
          </tbody>
        </table>
      </div>
    </div>
  );
}

function UserRow({ user, onEdit, onPassword }: { user: User; onEdit: () => void; onPassword: () => void }) {
  return (
    <tr data-username={user.username}>
      <td dir="ltr" className="text-right font-mono text-xs">
        {user.username}
      </td>
      <td className="font-bold">{user.full_name}</td>
      <td>
        <span className="badge badge-info">{usersListRoleLabel(user.roles)}</span>
      </td>
      <td className="text-xs">
        <div dir="ltr" className="text-right break-all">
          {user.email || USERS_TEXT.none}
        </div>
        <div dir="ltr" className="text-right text-slate-600">
          {user.phone || USERS_TEXT.none}
        </div>
      </td>
      <td>
        {isActiveUser(user) ? (
          <span className="badge badge-success">{USERS_TEXT.active}</span>
        ) : (
          <span className="badge badge-danger">{USERS_TEXT.inactive}</span>
        )}
      </td>
      <td className="whitespace-nowrap">{formatDateNumeric(user.created_at)}</td>
      <td>
        <div className="flex flex-col items-stretch gap-1.5 xl:flex-row">
          <button type="button" className="btn-secondary !px-3 !py-1.5 text-xs whitespace-nowrap" onClick={onEdit}>
            {USERS_TEXT.edit}
          </button>
          <button type="button" className="btn-secondary !px-3 !py-1.5 text-xs whitespace-nowrap" onClick={onPassword}>
            {USERS_TEXT.password}
          </button>
        </div>
      </td>
    </tr>
  );
}

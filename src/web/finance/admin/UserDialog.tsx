import { DialogButtons, Field, FormError, Modal } from '../../core/ui';
import { roleOptions, SCREEN_TEXT, USER_DIALOG_ROLES, USER_DIALOG_TEXT as TEXT } from './labels';
import type { UserForm } from './types';
import type { UserDialogState } from './useUserDialog';

/**
 * The user dialog in its three kinds: a new account, an account's details, an account's
 * password. `error` is the screen's error notice, shown here beside the buttons: behind the
 * dialog nobody would see it.
 */
export function UserDialog({ dialog, error }: { dialog: UserDialogState; error: string }) {
  const { kind, form, setField, close, submit } = dialog;
  const username = dialog.user?.username ?? '';
  const buttons = (submitLabel: string) => (
    <>
      <FormError message={error} />
      <DialogButtons busy={dialog.saving} busyText={SCREEN_TEXT.saving} submitLabel={submitLabel} onCancel={close} />
    </>
  );
  return (
    <>
      <Modal open={kind === 'add'} title={TEXT.addTitle} onClose={close}>
        <form className="flex flex-col gap-4" onSubmit={submit}>
          <AccountFields form={form} setField={setField} withUsername />
          <PasswordFields form={form} setField={setField} first={TEXT.password} second={TEXT.passwordConfirm} />
          <ContactFields form={form} setField={setField} emailLabel={TEXT.optionalEmail} phoneLabel={TEXT.optionalPhone} />
          {buttons(TEXT.create)}
        </form>
      </Modal>

      <Modal open={kind === 'edit'} title={TEXT.editTitle(username)} onClose={close}>
        <form className="flex flex-col gap-4" onSubmit={submit}>
          <AccountFields form={form} setField={setField} withUsername={false} />
          <ContactFields form={form} setField={setField} emailLabel={TEXT.email} phoneLabel={TEXT.phone} />
          <label className="flex items-center gap-2 text-sm font-bold text-slate-700">
            <input type="checkbox" className="h-4 w-4" checked={form.isActive} onChange={(e) => setField('isActive', e.target.checked)} />
            <span>{TEXT.isActive}</span>
          </label>
          {buttons(TEXT.save)}
        </form>
      </Modal>

      <Modal open={kind === 'password'} title={TEXT.passwordTitle(username)} onClose={close} size="md">
        <form className="flex flex-col gap-4" onSubmit={submit}>
          <PasswordFields form={form} setField={setField} first={TEXT.newPassword} second={TEXT.newPasswordConfirm} />
          {buttons(TEXT.changePassword)}
        </form>
      </Modal>
    </>
  );
}

interface FieldsProps {
  form: UserForm;
  setField: UserDialogState['setField'];
}

function AccountFields({ form, setField, withUsername }: FieldsProps & { withUsername: boolean }) {
  return (
    <>
      {withUsername && (
        <Field label={TEXT.username} htmlFor="user-username">
          <input
            id="user-username"
            className="form-input"
            dir="ltr"
            required
            placeholder={TEXT.usernameExample}
            value={form.username}
            onChange={(e) => setField('username', e.target.value)}
          />
        </Field>
      )}
      <Field label={TEXT.fullName} htmlFor="user-fullname">
        <input
          id="user-fullname"
          className="form-input"
          required
          placeholder={withUsername ? TEXT.fullNameExample : undefined}
          value={form.fullName}
          onChange={(e) => setField('fullName', e.target.value)}
        />
      </Field>
      <Field label={TEXT.role} htmlFor="user-role">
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
}

function PasswordFields({ form, setField, first, second }: FieldsProps & { first: string; second: string }) {
  return (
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
}

function ContactFields({ form, setField, emailLabel, phoneLabel }: FieldsProps & { emailLabel: string; phoneLabel: string }) {
  return (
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
}

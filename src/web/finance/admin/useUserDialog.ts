import { useRef, useState, type FormEvent } from 'react';
import { changePassword, createUser, updateUser, type DirectResult } from './adminApi';
import { createUserBody, editFormFor, EMPTY_USER_FORM, passwordBody, updateUserBody } from './forms';
import { SCREEN_TEXT, USER_WRITE_TEXT, type UserDialogKind } from './labels';
import type { AdminState } from './useAdmin';
import type { User, UserForm } from './types';

/** The user dialog: which of add, edit and password is open, for which user, and its form. */
export function useUserDialog(token: string, admin: AdminState) {
  const [kind, setKind] = useState<UserDialogKind | null>(null);
  const [user, setUser] = useState<User | null>(null);
  const [form, setForm] = useState<UserForm>(EMPTY_USER_FORM);
  const [saving, setSaving] = useState(false);
  // Guards a second press before the busy buttons have rendered.
  const savingNow = useRef(false);

  const setField = <K extends keyof UserForm>(field: K, value: UserForm[K]) => setForm((current) => ({ ...current, [field]: value }));

  /** Resetting the user form also empties both notices and forgets the selected user. */
  function open(next: UserDialogKind, chosen: User | null, initial: UserForm) {
    admin.clearNotices();
    setUser(chosen);
    setForm(initial);
    setKind(next);
  }

  function send(current: UserDialogKind): Promise<DirectResult> | null {
    if (current === 'add') return createUser(token, createUserBody(form));
    if (!user) return null;
    if (current === 'edit') return updateUser(token, user.id, updateUserBody(form));
    return changePassword(token, user.id, passwordBody(form));
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (kind === null || (kind !== 'add' && !user)) return;
    if (kind !== 'edit' && form.password !== form.passwordConfirm) {
      admin.setErrorNotice(SCREEN_TEXT.passwordMismatch);
      return;
    }
    if (savingNow.current) return;
    admin.setErrorNotice('');
    const request = send(kind);
    if (!request) return;
    savingNow.current = true;
    setSaving(true);
    try {
      await admin.finishWrite(await request, USER_WRITE_TEXT[kind], () => {
        setKind(null);
        setUser(null);
        setForm(EMPTY_USER_FORM);
      });
    } finally {
      savingNow.current = false;
      setSaving(false);
    }
  }

  return {
    kind,
    user,
    form,
    saving,
    setField,
    openAdd: () => open('add', null, EMPTY_USER_FORM),
    openEdit: (chosen: User) => open('edit', chosen, editFormFor(chosen)),
    openPassword: (chosen: User) => open('password', chosen, EMPTY_USER_FORM),
    close: () => setKind(null),
    submit,
  };
}

export type UserDialogState = ReturnType<typeof useUserDialog>;
